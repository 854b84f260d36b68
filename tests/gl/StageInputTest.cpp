// The mouse on plates and on the scene, through the stage's own handlers, in a window where
// the unturned scene maps one to one: canvas (x, y) lies under window (x + 510, y + 85).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "StageScene.h"

namespace {

using StageInput = BlackSkyScene;

TEST_F(StageInput, PressDragAndReleaseActOnTheTopmostPlateOrTurnTheSceneOnlyWhenInteractive) {
  // Plate 0 lies under plate 1; both cover canvas (340, 520), window (850, 605). Canvas
  // (100, 900), window (610, 985), is empty.
  const ofVec2f lowerAt(300, 500), upperAt(380, 540);
  struct Press {
    int x, y;
  };
  const Press overlap = {850, 605}, empty = {610, 985};
  enum Effect { nothing, grabsUpper, turns };
  struct Case {
    int viewState, button;
    Press at;
    Effect effect;
  };
  const Case cases[] = {
      {1, 0, overlap, grabsUpper}, {1, 2, overlap, turns}, {1, 1, overlap, nothing},
      {1, 0, empty, turns},        {1, 2, empty, turns},   {0, 0, overlap, nothing},
      {0, 2, empty, nothing},      {2, 0, overlap, nothing}, {2, 2, empty, nothing},
      {3, 0, overlap, nothing},    {3, 0, empty, nothing},
  };
  const ImageSet lower = plateAt(lowerAt.x, lowerAt.y), upper = plateAt(upperAt.x, upperAt.y);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "view state " << c.viewState << ", button " << c.button << " at " << c.at.x << ","
                                    << c.at.y);
    app->plates = {lower, upper};
    app->sceneAngle = 0;
    app->rotatingScene = false;
    app->viewState = c.viewState;
    app->viewStateEnd = ofGetElapsedTimef() + 60;
    const bool onPlates = c.at.x == overlap.x;

    app->mousePressed(c.at.x, c.at.y, c.button);
    const bool interactive = c.viewState == 1;
    EXPECT_FALSE(app->plates[0].hovered) << "the lower plate is never hovered";
    EXPECT_EQ(app->plates[1].hovered, interactive && onPlates) << "only the topmost plate under the mouse";
    EXPECT_FALSE(app->plates[0].grabbed);
    EXPECT_EQ(app->plates[1].grabbed, c.effect == grabsUpper);

    // Half the way, then the rest: 100 pixels right and 30 down in all.
    app->mouseDragged(c.at.x + 50, c.at.y + 15, c.button);
    app->mouseDragged(c.at.x + 100, c.at.y + 30, c.button);
    EXPECT_EQ(app->sceneAngle, c.effect == turns ? 100.0f : 0.0f) << "a degree a pixel, across only";
    EXPECT_EQ(app->plates[0].plate.platePos, lowerAt);
    ofVec2f moved = app->plates[1].plate.platePos - upperAt;
    if (c.effect == grabsUpper) {
      // The first drag takes the grab point; the second moves the plate by its step.
      EXPECT_NEAR(moved.x, 50, 6);
      EXPECT_NEAR(moved.y, 15, 6);
    } else {
      EXPECT_EQ(moved, ofVec2f(0, 0));
    }

    app->mouseReleased(c.at.x + 100, c.at.y + 30, c.button);
    EXPECT_FALSE(app->plates[0].grabbed);
    EXPECT_FALSE(app->plates[1].grabbed);
    EXPECT_FALSE(app->rotatingScene);
    EXPECT_EQ(app->sceneAngle, c.effect == turns ? 100.0f : 0.0f);
    // A release while the info view is shown closes it; nothing else changes the view.
    EXPECT_EQ(app->viewState, c.viewState == 2 ? 3 : c.viewState);
  }
}

// A plate drawn by the stage's own draw is found again under its pixels, at every turn.
TEST_F(StageInput, ThePlateDrawnAtAPixelIsThePlatePickedThere) {
  const float w = 200, h = 100;
  const ofVec2f centre(300, 400);
  app->plates.push_back(plateAt(centre.x, centre.y));
  app->update();
  for (float angle : {0.0f, 35.0f, -50.0f, 140.0f, 215.0f, 320.0f}) {
    SCOPED_TRACE(testing::Message() << "scene turned by " << angle);
    app->sceneAngle = angle;
    ofPixels shown = drawFrame();
    std::vector<std::pair<int, int>> red;
    double sx = 0, sy = 0;
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        Rgba p = pixelAt(shown, x, y);
        if (p[0] > 200 && p[1] < 60 && p[2] < 60) {
          red.emplace_back(x, y);
          sx += x + 0.5;
          sy += y + 0.5;
        }
      }
    }
    ASSERT_GT(red.size(), 2000u) << "the plate shows";
    // Every pixel of it picks a point of the plate: within its rectangle, give or take the
    // pixel's own width on the canvas.
    for (size_t i = 0; i < red.size(); i += 7) {
      ofVec2f at = app->canvasFromCrossPoint(app->CALC_CROSS_POINT3D(red[i].first + 0.5f, red[i].second + 0.5f));
      ASSERT_LE(std::fabs(at.x - centre.x), w / 2 + 2.5f) << "pixel " << red[i].first << "," << red[i].second;
      ASSERT_LE(std::fabs(at.y - centre.y), h / 2 + 2.5f) << "pixel " << red[i].first << "," << red[i].second;
    }
    // The mouse at the middle of its pixels hovers it, near its centre.
    int mx = static_cast<int>(sx / red.size()), my = static_cast<int>(sy / red.size());
    app->plates[0].hovered = false;
    app->mouseMoved(mx, my);
    EXPECT_TRUE(app->plates[0].hovered) << "mouse at " << mx << "," << my;
    EXPECT_NEAR(app->canvasMouse.x, centre.x, 12);
    EXPECT_NEAR(app->canvasMouse.y, centre.y, 12);
  }
}

}  // namespace
