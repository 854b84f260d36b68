/*
 * Checks how the stage sizes its window from the screen, and how a resize sets the view scale from
 * the window height alone.
 */
#include <gtest/gtest.h>

#include "testApp.h"

TEST(StageShell, WindowIsSixtyFivePercentOfTheScreenCentredAndTruncated) {
  struct Case {
    int sw, sh;
    WindowPlace expected;
  };
  // For 1366 x 768, the sides 887.9 and 499.2 truncate to 887 x 499, and (1366 - 887) / 2 = 239.5
  // truncates to 239; a 1 x 1 screen gives an empty window at the origin.
  const Case cases[] = {
      {1920, 1080, {336, 189, 1248, 702}},
      {1366, 768, {239, 134, 887, 499}},
      {1, 1, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    WindowPlace p = windowPlaceForScreen(c.sw, c.sh);
    EXPECT_EQ(p.w, c.expected.w) << c.sw << "x" << c.sh;
    EXPECT_EQ(p.h, c.expected.h) << c.sw << "x" << c.sh;
    EXPECT_EQ(p.x, c.expected.x) << c.sw << "x" << c.sh;
    EXPECT_EQ(p.y, c.expected.y) << c.sw << "x" << c.sh;
  }
}

class ResizedStage : public testing::Test {
protected:
  void SetUp() override {
    app = new testApp();
    app->sceneHeight = 1080;
  }
  void TearDown() override { delete app; }
  testApp* app = nullptr;
};

TEST_F(ResizedStage, ScaleIsWindowHeightOverTwelveHundredFifty) {
  EXPECT_EQ(app->viewScale, 0.0f) << "zero until the first resize";
  app->windowResized(1248, 702);
  EXPECT_FLOAT_EQ(app->viewScale, 0.5616f);
  app->windowResized(2000, 702);
  EXPECT_FLOAT_EQ(app->viewScale, 0.5616f) << "the width plays no part";
  app->windowResized(1248, 1250);
  EXPECT_FLOAT_EQ(app->viewScale, 1.0f);
}

// A zero height leaves in place the 0.5616 set by the 702-pixel resize.
TEST_F(ResizedStage, HeightZeroChangesNothing) {
  app->windowResized(1248, 702);
  app->windowResized(1248, 0);
  EXPECT_FLOAT_EQ(app->viewScale, 0.5616f);
}
