// Picking: a window position through the perspective, the scene's fit and its turn back
// onto the canvas, and which plate lies under a canvas point.
#include <algorithm>
#include <cmath>

#include "testApp.h"

bool plateContains(const vxDrag2DPlate& plate, ofVec2f p) {
  ofVec2f corners[4];
  plateCorners(plate, corners);
  int winding = 0;
  for (int k = 0; k < 4; ++k) {
    const ofVec2f& a = corners[k];
    const ofVec2f& b = corners[(k + 1) % 4];
    bool aBelow = a.y >= p.y, bBelow = b.y >= p.y;
    if (aBelow == bBelow) continue;
    bool counts;
    if (a.x >= p.x && b.x >= p.x)
      counts = true;
    else if (a.x < p.x && b.x < p.x)
      counts = false;
    else
      counts = b.x + (p.y - b.y) * (a.x - b.x) / (a.y - b.y) >= p.x;
    if (counts) winding += bBelow ? -1 : 1;
  }
  return winding != 0;
}

int intersect3D_RayTriangle(ofVec3f P0, ofVec3f P1, ofVec3f V0, ofVec3f V1, ofVec3f V2, ofVec3f* I) {
  ofVec3f u = V1 - V0;
  ofVec3f v = V2 - V0;
  ofVec3f n = u.cross(v);
  if (n.x == 0 && n.y == 0 && n.z == 0) return -1;

  ofVec3f dir = P1 - P0;
  ofVec3f w0 = P0 - V0;
  float a = -n.dot(w0);
  float b = n.dot(dir);
  if (std::fabs(static_cast<double>(b)) < 1e-8) return a == 0 ? 2 : 0;

  // The whole line is intersected, also behind P0 and beyond P1.
  float r = a / b;
  *I = P0 + dir * r;

  float uu = u.dot(u), uv = u.dot(v), vv = v.dot(v);
  ofVec3f w = *I - V0;
  float wu = w.dot(u), wv = w.dot(v);
  float den = uv * uv - uu * vv;
  float p = (uv * wv - vv * wu) / den;
  if (p < 0 || p > 1) return 0;
  float q = (uv * wu - uu * wv) / den;
  if (q < 0 || p + q > 1) return 0;
  return 1;
}

ofVec2f testApp::CALC_CROSS_POINT3D(float x, float y) {
  float W = static_cast<float>(ofGetWidth());
  float H = static_cast<float>(ofGetHeight());
  float D = static_cast<float>((H * 0.5) / std::tan(fov / 360.0 * PI));
  float A = static_cast<float>(sceneAngle / 180 * PI);

  ofVec3f P0(x, y, 0);
  ofVec3f P1(W * 0.5f, H * 0.5f, D);
  float half = W / 2;
  ofVec3f V0(half, 0, 0);
  ofVec3f V1(static_cast<float>(half - half * std::cos(static_cast<double>(A))), H / 2, half * std::sin(A));
  ofVec3f V2(static_cast<float>(half + half * std::cos(static_cast<double>(A))), H, -half * std::sin(A));
  // Wherever the hit lies in the plane, it counts.
  intersect3D_RayTriangle(P0, P1, V0, V1, V2, &crossPoint);

  if (std::fabs(static_cast<double>(crossPoint.z)) < 1e-8) return ofVec2f(crossPoint.x, crossPoint.y);

  while (sceneAngle < 0) sceneAngle += 360;
  while (sceneAngle >= 360) sceneAngle -= 360;
  float dx = crossPoint.x - half;
  float sign;
  if (90 < sceneAngle && sceneAngle < 270)
    sign = dx > 0 ? -1.f : 1.f;
  else
    sign = dx < 0 ? -1.f : 1.f;
  return ofVec2f(half + sign * std::sqrt(dx * dx + crossPoint.z * crossPoint.z), crossPoint.y);
}

ofVec2f testApp::canvasFromCrossPoint(ofVec2f cross) {
  float W = static_cast<float>(ofGetWidth());
  float H = static_cast<float>(ofGetHeight());
  return ofVec2f((cross.x - (W - sceneWidth * viewScale) * 0.5f) / viewScale - (slitWidth + canvasWidth),
                 (cross.y - (H - sceneHeight * viewScale) * 0.5f) / viewScale);
}

ofVec2f testApp::convertInserterPos(float x, float y, float margin) {
  ofVec2f pos = canvasFromCrossPoint(CALC_CROSS_POINT3D(x, y));
  float W = static_cast<float>(ofGetWidth());

  // Beyond the horizon of a receding half the line of sight meets the plane behind the
  // eye; such a hit becomes the far end of the half on the window position's side.
  float A = sceneAngle;
  float z = crossPoint.z;
  bool right = x > W * 0.5f;
  bool left = x < W * 0.5f;
  bool zNegativeOnRight = (0 < A && A < 90) || (180 < A && A < 270);
  bool accepted = zNegativeOnRight ? (right && z < 0) || (left && z > 0) : (right && z > 0) || (left && z < 0);
  if (!accepted) {
    bool canvasHalfOnLeft = (90 < A && A < 180) || (180 < A && A < 270);
    bool farEndIsCanvas = canvasHalfOnLeft ? !right : right;
    pos.x = farEndIsCanvas ? canvasWidth + margin : -margin;
  }
  pos.x = std::min(std::max(pos.x, -margin), canvasWidth + margin);
  pos.y = std::min(std::max(pos.y, -margin), sceneHeight + margin);
  return pos;
}
