/*
 * The 3D form of the plane vector, with the same component-wise operators and the same exact
 * equality. z defaults to 0 in both the constructor and set, so a vector given two values lies in
 * the plane z = 0.
 */
#pragma once
// Three floats: points and directions in space.
#include <cmath>

class ofVec3f {
public:
  float x = 0, y = 0, z = 0;

  ofVec3f() = default;
  ofVec3f(float x, float y, float z = 0) : x(x), y(y), z(z) {}

  void set(float nx, float ny, float nz = 0) { x = nx; y = ny; z = nz; }
  ofVec3f operator+(const ofVec3f& o) const { return {x + o.x, y + o.y, z + o.z}; }
  ofVec3f operator-(const ofVec3f& o) const { return {x - o.x, y - o.y, z - o.z}; }
  ofVec3f operator*(float s) const { return {x * s, y * s, z * s}; }
  ofVec3f operator/(float s) const { return {x / s, y / s, z / s}; }
  ofVec3f operator-() const { return {-x, -y, -z}; }
  ofVec3f& operator+=(const ofVec3f& o) { x += o.x; y += o.y; z += o.z; return *this; }
  ofVec3f& operator-=(const ofVec3f& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  ofVec3f& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
  ofVec3f& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
  bool operator==(const ofVec3f& o) const { return x == o.x && y == o.y && z == o.z; }
  bool operator!=(const ofVec3f& o) const { return !(*this == o); }
  // For example, (2,3,6) has length sqrt(4 + 9 + 36) = 7.
  float length() const { return std::sqrt(x * x + y * y + z * z); }
  float dot(const ofVec3f& o) const { return x * o.x + y * o.y + z * o.z; }
  // This is the right-handed cross product, perpendicular to both vectors: (1,0,0) × (0,1,0) gives
  // (0·0 − 0·1, 0·0 − 1·0, 1·1 − 0·0) = (0,0,1).
  ofVec3f cross(const ofVec3f& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
};
