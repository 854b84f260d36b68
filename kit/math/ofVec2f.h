/*
 * A plain value type. Each arithmetic operator works on every component and returns a new vector,
 * while the compound forms change this vector and return it so calls can be chained.
 */
#pragma once
// Two floats: positions, sizes and velocities in the plane.
#include <cmath>

class ofVec2f {
public:
  float x = 0, y = 0;

  ofVec2f() = default;
  ofVec2f(float x, float y) : x(x), y(y) {}

  void set(float nx, float ny) { x = nx; y = ny; }
  ofVec2f operator+(const ofVec2f& o) const { return {x + o.x, y + o.y}; }
  ofVec2f operator-(const ofVec2f& o) const { return {x - o.x, y - o.y}; }
  ofVec2f operator*(float s) const { return {x * s, y * s}; }
  ofVec2f operator/(float s) const { return {x / s, y / s}; }
  ofVec2f operator-() const { return {-x, -y}; }
  ofVec2f& operator+=(const ofVec2f& o) { x += o.x; y += o.y; return *this; }
  ofVec2f& operator-=(const ofVec2f& o) { x -= o.x; y -= o.y; return *this; }
  ofVec2f& operator*=(float s) { x *= s; y *= s; return *this; }
  ofVec2f& operator/=(float s) { x /= s; y /= s; return *this; }
  // The comparison is exact, so two results that differ only by float rounding compare unequal.
  bool operator==(const ofVec2f& o) const { return x == o.x && y == o.y; }
  bool operator!=(const ofVec2f& o) const { return !(*this == o); }
  float length() const { return std::sqrt(x * x + y * y); }
  // This is the length of the difference, e.g. from (0,0) to (3,4) it is 5.
  float distance(const ofVec2f& o) const { return (*this - o).length(); }
  float dot(const ofVec2f& o) const { return x * o.x + y * o.y; }
};
