#pragma once
// Small drawing helpers shared by the GL tests.
#include <array>

#include "ofFbo.h"
#include "ofGLUtils.h"

using Rgba = std::array<int, 4>;
const Rgba red = {255, 0, 0, 255};
const Rgba green = {0, 255, 0, 255};
const Rgba blue = {0, 0, 255, 255};
const Rgba black = {0, 0, 0, 255};
const Rgba clearBlack = {0, 0, 0, 0};

// One pixel of colour c with its top-left corner at (x, y).
inline void mark(float x, float y, Rgba c) {
  glColor4ub(static_cast<GLubyte>(c[0]), static_cast<GLubyte>(c[1]), static_cast<GLubyte>(c[2]),
             static_cast<GLubyte>(c[3]));
  ofRect(x, y, 1, 1);
  glColor4f(1, 1, 1, 1);
}

inline ofFbo::Settings fboSettings(int width, int height, int samples = 0) {
  ofFbo::Settings settings;
  settings.width = width;
  settings.height = height;
  settings.internalformat = GL_RGBA;
  settings.numSamples = samples;
  return settings;
}
