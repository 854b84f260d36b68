/*
 * Checks testApp's overlay helpers as plain functions: the fade factor by view state and time, the
 * overlay's size floor, fitting a picture into a space, and a hit box that excludes its edges. The
 * AutoRotation fixture then drives autoRotate one frame per call to check how the spin speeds up
 * and slows down by view state. The last test calls windowResized without a GL context. Each
 * expected value is a worked number from the tables.
 */
#include <gtest/gtest.h>

#include "testApp.h"

TEST(Overlay, FadeFallsWhileClosingRisesWhileOpeningAndIsZeroWhenInteractive) {
  struct Case {
    int state;
    float end, now, fade;
  };
  // The fade is linear over the second before end: in state 3 at 10.75 there is 0.25 left, in
  // state 0 0.75 has passed, and state 1 gives 0 at any time.
  const Case cases[] = {
      {3, 11.0f, 10.0f, 1.0f},  {3, 11.0f, 10.75f, 0.25f}, {3, 11.0f, 11.0f, 0.0f},
      {0, 11.0f, 10.0f, 0.0f},  {0, 11.0f, 10.75f, 0.75f}, {0, 11.0f, 11.0f, 1.0f},
      {1, 11.0f, 10.5f, 0.0f},  {1, 0.0f, 30.0f, 0.0f},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(viewFade(c.state, c.end, c.now), c.fade) << "state " << c.state << " at " << c.now;
  }
}

TEST(Overlay, SizeIsTheWindowsWithA853By480Floor) {
  // Each size below the floor becomes the floor (853 wide, 480 high); larger sizes pass through
  // unchanged.
  const int widths[][2] = {{0, 853}, {800, 853}, {853, 853}, {854, 854}, {1248, 1248}};
  for (const auto& w : widths) EXPECT_EQ(overlayWidth(w[0]), w[1]) << w[0];
  const int heights[][2] = {{0, 480}, {479, 480}, {480, 480}, {481, 481}, {702, 702}};
  for (const auto& h : heights) EXPECT_EQ(overlayHeight(h[0]), h[1]) << h[0];
}

TEST(Overlay, InstructionsKeepTheirAspectAndAreNeverEnlarged) {
  struct Case {
    float iw, ih, aw, ah, w, h;
  };
  // The scale is the smaller of aw/iw and ah/ih, capped at 1: 2000×1000 in 870×540 gives 0.435 and
  // 870×435, and 1100×500 in 723×320 gives 0.64 and 704×320.
  const Case cases[] = {
      {2000, 1000, 870, 540, 870, 435},  // a 1000 × 700 window: wider than the space
      {400, 300, 870, 540, 400, 300},    // smaller on both sides: kept
      {300, 1000, 870, 540, 162, 540},   // taller than the space
      {1100, 500, 1118, 542, 1100, 500}, // the bundled picture in a 1248 × 702 window
      {1100, 500, 723, 320, 704, 320},   // the same at the 853 × 480 floor
      {1000, 200, 500, 600, 500, 100},
      {0, 0, 870, 540, 0, 0},
  };
  for (const Case& c : cases) {
    ofVec2f size = fitPicture(c.iw, c.ih, c.aw, c.ah);
    EXPECT_FLOAT_EQ(size.x, c.w) << c.iw << "x" << c.ih << " in " << c.aw << "x" << c.ah;
    EXPECT_FLOAT_EQ(size.y, c.h) << c.iw << "x" << c.ih << " in " << c.aw << "x" << c.ah;
  }
}

TEST(Overlay, HitBoxesAreOpenOnAllFourSides) {
  struct Case {
    double x, y;
    bool inside;
  };
  // The save button of an 853-wide overlay: 213 × 40 at (396, 20).
  const Case cases[] = {
      {397, 21, true},   {608, 59, true},   {500, 40, true},   {396, 40, false}, {609, 40, false},
      {500, 20, false},  {500, 60, false},  {396.5, 20.5, true}, {395, 40, false}, {500, 61, false},
  };
  for (const Case& c : cases) {
    // Only points strictly inside (396, 609) × (20, 60) count, so 396.5 is inside while 396 and
    // 609 are not.
    EXPECT_EQ(insideOpenBox(c.x, c.y, 396, 20, 213, 40), c.inside) << c.x << "," << c.y;
  }
  // A box with zero width or height contains no point at all.
  EXPECT_FALSE(insideOpenBox(20, 20, 20, 20, 0, 0)) << "a picture that failed to load has no box";
  EXPECT_FALSE(insideOpenBox(21, 21, 20, 20, 0, 40));
}

class AutoRotation : public testing::Test {
protected:
  // Each test gets a new testApp, so speed and angle start from the constructor's values.
  void SetUp() override { app = new testApp(); }
  void TearDown() override { delete app; }

  void frames(int n) {
    for (int k = 0; k < n; ++k) app->autoRotate();
  }
  testApp* app = nullptr;
};

TEST_F(AutoRotation, SpeedsUpToAFixedTopOutsideTheInteractiveState) {
  for (int state : {0, 2, 3}) {
    app->viewState = state;
    app->autoRotateSpeed = 0;
    app->sceneAngle = 0;
    // Each frame adds 0.001 to the speed until it reaches 0.17, and the angle grows by the new
    // speed.
    frames(1);
    EXPECT_FLOAT_EQ(app->autoRotateSpeed, 0.001f) << state;
    EXPECT_FLOAT_EQ(app->sceneAngle, 0.001f) << "the angle grows by the new speed";
    frames(169);
    EXPECT_EQ(app->autoRotateSpeed, 0.17f) << "full speed after 170 frames, state " << state;
    // 0.001 + 0.002 + ... + 0.170 degrees.
    EXPECT_NEAR(app->sceneAngle, 14.535, 1e-3) << state;
    frames(100);
    EXPECT_EQ(app->autoRotateSpeed, 0.17f) << "and no faster";
    // 100 frames at 0.17 add 17.0 degrees.
    EXPECT_NEAR(app->sceneAngle, 14.535 + 17.0, 2e-3) << state;
  }
}

TEST_F(AutoRotation, ComesToRestWithin170FramesInTheInteractiveState) {
  app->viewState = 2;
  frames(300);
  app->viewState = 1;
  // In state 1 the speed drops by 0.001 per frame, so from 0.17 it is still above 0 after 169
  // frames and reaches 0 on the 170th.
  frames(169);
  EXPECT_GT(app->autoRotateSpeed, 0.0f);
  frames(1);
  EXPECT_EQ(app->autoRotateSpeed, 0.0f);
  float angle = app->sceneAngle;
  frames(50);
  EXPECT_EQ(app->autoRotateSpeed, 0.0f) << "never below 0";
  EXPECT_EQ(app->sceneAngle, angle) << "at rest";

  // A fade in the middle of slowing down picks up again from the speed reached.
  app->viewState = 2;
  frames(300);
  app->viewState = 1;
  frames(70);
  app->viewState = 0;
  frames(1);
  // After 70 frames of slowing down the speed is 0.100, and one frame in state 0 adds 0.001.
  EXPECT_NEAR(app->autoRotateSpeed, 0.101f, 1e-5);
}

TEST(OverlayResize, WithoutAGlContextTheDissolveBufferStaysEmptyAndTheScaleIsSet) {
  testApp* app = new testApp();
  app->sceneHeight = 1080;
  // Allocation without a GL context logs an error, which is captured and checked below.
  testing::internal::CaptureStderr();
  app->windowResized(1248, 702);
  std::string err = testing::internal::GetCapturedStderr();
  // The scale is set even though the buffer allocation fails.
  EXPECT_FLOAT_EQ(app->viewScale, 0.5616f);
  EXPECT_FALSE(app->transitionFbo.isAllocated());
  EXPECT_NE(err.find("[ofFbo:error] allocate(): no GL context"), std::string::npos) << err;
  delete app;
}
