/*
 * Checks ofSetupScreenPerspective and ofClear in the shared GL test context. With the vertical
 * flip on, the plane z = 0 maps one to one onto window pixels counted from the top left, for
 * several fields of view and for zero and explicit near and far distances. With the flip off, rows
 * count from the bottom, and the call leaves the matrix mode at modelview. ofClear fills both
 * colour and depth, and it keeps the clear colour that was set before it.
 */
#include <cmath>

#include "GlContext.h"
#include "GlDraw.h"
#include "ofGLUtils.h"

namespace {
const int W = GlContext::width;
const int H = GlContext::height;
}  // namespace

TEST_F(GlTest, ScreenPerspectiveDrawsThePlaneZeroInPixelsFromTheTopLeft) {
  struct Case {
    float fov, nearDist, farDist;
  };
  for (Case c : {Case{60, 0, 0}, Case{60, 1, 10000}, Case{45, 0, 0}, Case{90, 0, 0}}) {
    ofSetupScreenPerspective(W, H, OF_ORIENTATION_DEFAULT, true, c.fov, c.nearDist, c.farDist);
    ofClear(0, 0, 0, 255);
    mark(17, 33, red);
    mark(W - 1, H - 1, green);
    EXPECT_EQ(GlContext::windowPixel(17, 33), red) << c.fov;
    EXPECT_EQ(GlContext::windowPixel(W - 1, H - 1), green) << c.fov;
    // The mirrored row stays black, which shows the flip really turned the picture over and did
    // not merely reach a symmetric result.
    EXPECT_EQ(GlContext::windowPixel(17, H - 1 - 33), black) << c.fov;

    // The eye stands at (W/2, H/2, (H/2)/tan(fov/2)): halfway to it, offsets from the
    // centre look twice as large.
    float eye = (H / 2.0f) / std::tan(c.fov * static_cast<float>(PI) / 360.0f);
    glColor4f(0, 0, 1, 1);
    glBegin(GL_QUADS);
    // A half-pixel square drawn halfway to the eye, offset (40, 20) from the centre, appears
    // doubled: one pixel at an offset of (80, 40).
    glVertex3f(W / 2 + 40, H / 2 + 20, eye / 2);
    glVertex3f(W / 2 + 40.5f, H / 2 + 20, eye / 2);
    glVertex3f(W / 2 + 40.5f, H / 2 + 20.5f, eye / 2);
    glVertex3f(W / 2 + 40, H / 2 + 20.5f, eye / 2);
    glEnd();
    glColor4f(1, 1, 1, 1);
    EXPECT_EQ(GlContext::windowPixel(W / 2 + 80, H / 2 + 40), blue) << c.fov;
  }

  // Unflipped, a mark at row 33 shows at window row H - 1 - 33, since windowPixel counts rows from
  // the top.
  ofSetupScreenPerspective(W, H, OF_ORIENTATION_DEFAULT, false);
  ofClear(0, 0, 0, 255);
  mark(17, 33, red);
  EXPECT_EQ(GlContext::windowPixel(17, H - 1 - 33), red);
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);
}

// The rect is drawn with depth testing set to ALWAYS, so it writes depth at (5, 5) and the clear
// has something there to reset.
TEST_F(GlTest, ClearFillsColourAndDepthAndKeepsTheClearColour) {
  glClearColor(0.25f, 0.5f, 0.75f, 1);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_ALWAYS);
  ofRect(0, 0, 10, 10);
  glDisable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);

  ofClear(255, 0, 0, 255);
  EXPECT_EQ(GlContext::windowPixel(5, 5), red);
  GLfloat depth = 0;
  // glReadPixels counts rows from the bottom, hence H - 1 - 5.
  glReadPixels(5, H - 1 - 5, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
  EXPECT_EQ(depth, 1.0f);
  GLfloat clearColour[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
  EXPECT_EQ(clearColour[0], 0.25f);
  EXPECT_EQ(clearColour[1], 0.5f);
  EXPECT_EQ(clearColour[2], 0.75f);
  EXPECT_EQ(clearColour[3], 1.0f);
  // Puts the clear colour back to black for later tests.
  glClearColor(0, 0, 0, 1);
}
