/*
 * Immediate-mode helpers on the current GL context; the perspective setup makes the plane z = 0
 * one unit per pixel.
 */
#include "ofGLUtils.h"

#include <cmath>

int ofGetGlInternalFormat(const ofPixels& pixels) {
  switch (pixels.getNumChannels()) {
    case 3: return GL_RGB;
    case 4: return GL_RGBA;
    default: return GL_LUMINANCE;
  }
}

void ofClear(float r, float g, float b, float a) {
  GLfloat previous[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, previous);
  // Inputs are 0 to 255 and GL wants 0 to 1, so 255 gives 1.0.
  glClearColor(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glClearColor(previous[0], previous[1], previous[2], previous[3]);
}

void ofRect(float x, float y, float w, float h) {
  glBegin(GL_QUADS);
  glVertex3f(x, y, 0);
  glVertex3f(x + w, y, 0);
  glVertex3f(x + w, y + h, 0);
  glVertex3f(x, y + h, 0);
  glEnd();
}

void ofSetupScreenPerspective(float width, float height, ofOrientation, bool vFlip, float fov, float nearDist,
                              float farDist) {
  if (width <= 0 || height <= 0) return;
  double w = width;
  double h = height;
  double halfFov = fov * PI / 360.0;
  // Example: h = 600 and fov = 60 give tan(30°) ≈ 0.577, so eyeZ ≈ 519.6.
  double eyeZ = (h / 2.0) / std::tan(halfFov);
  double nearZ = nearDist == 0 ? eyeZ / 10.0 : nearDist;
  double farZ = farDist == 0 ? eyeZ * 10.0 : farDist;

  // At the eye's distance the view spans exactly h / 2 above and below the centre.
  double top = nearZ * (h / 2.0) / eyeZ;
  // Keeps the frustum's aspect equal to the target's: 800 × 600 gives right = top × 4/3.
  double right = top * w / h;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-right, right, -top, top, nearZ, farZ);

  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslated(-w / 2.0, -h / 2.0, -eyeZ);
  if (vFlip) {
    glScaled(1, -1, 1);
    // Together these map stored y to h/2 - y, so y = 0 is the top edge and y = h the bottom.
    glTranslated(0, -h, 0);
  }
}
