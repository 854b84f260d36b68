#pragma once
// One hidden GLFW window with an OpenGL 2.1 compatibility context, shared by every GL test
// of the run. GL tests fail, rather than skip, when it cannot be made: scripts/test always
// provides a display.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "ofConstants.h"

class GlContext {
public:
  static constexpr int width = 320;
  static constexpr int height = 240;

  // Makes the window on first use and its context current. Returns why that failed, or
  // an empty text.
  static std::string ensure();
  // Draws go to the window's back buffer, viewport on all of it, the screen perspective of
  // its size (origin top-left, y down), colour white, no texture or blending.
  static void useWindow();
  // RGBA of the window's pixel (x, y), counted from the top-left, from the back buffer.
  static std::array<int, 4> windowPixel(int x, int y);
};

// Fixture of the GL tests: fails each test when there is no context, hands it the window
// cleared to opaque black, and fails it when GL reports an error at its end.
class GlTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
};
