#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <thread>

#include "GlContext.h"
#include "ImageFixtures.h"
#include "testApp.h"

namespace {

using Rgba = std::array<int, 4>;
const Rgba kRed = {255, 0, 0, 255};
const Rgba kClear = {0, 0, 0, 0};

// A stage set up in the test's GL context, with solid red picture plates at hand.
class StageRecording : public GlTest {
protected:
  TempDir dir;
  std::string redPicture;
  testApp* app = nullptr;

  void SetUp() override {
    GlTest::SetUp();
    ofSetDataPathRoot("../Resources/data/");
    redPicture = dir.file("red.png");
    writeRaw(makeBitmap(200, 100, 24, [](int, int) { return kRed; }), FIF_PNG, redPicture);
    app = new testApp();
    app->setup();
  }

  void TearDown() override {
    delete app;
    GlTest::TearDown();
  }

  ImageSet plateAt(float x, float y, float angle = 0) {
    ImageSet entry;
    entry.plate.setup(redPicture, ofVec2f(x, y), angle, 672, 20);
    EXPECT_TRUE(entry.plate.meshReady);
    return entry;
  }

  ofPixels read(ofFbo& fbo) {
    ofPixels pixels;
    fbo.readToPixels(pixels);
    return pixels;
  }
};

TEST_F(StageRecording, CrossedRowsAreCountedStrictlyInsideThePlate) {
  app->plates.push_back(plateAt(0, 500));
  app->update();
  EXPECT_EQ(app->slitHits[450], 0);
  EXPECT_EQ(app->slitHits[451], 1);
  EXPECT_EQ(app->slitHits[500], 1);
  EXPECT_EQ(app->slitHits[549], 1);
  EXPECT_EQ(app->slitHits[550], 0);
  EXPECT_EQ(app->slitHits[0], 0);
  ASSERT_EQ(app->plates.size(), 1u) << "a plate reaching into the canvas stays";
}

TEST_F(StageRecording, OverlappingPlatesAddUpAndABytePerRowSaturates) {
  app->plates.push_back(plateAt(0, 500));
  app->plates.push_back(plateAt(0, 540));
  app->update();
  EXPECT_EQ(app->slitHits[480], 1);
  EXPECT_EQ(app->slitHits[520], 2);
  EXPECT_EQ(app->slitHits[570], 1);

  app->plates.assign(300, app->plates[0]);
  app->update();
  EXPECT_EQ(app->slitHits[520], 255);
}

TEST_F(StageRecording, TheSlitColumnEntersAtTheRightAndMovesLeftOnePixelPerFrame) {
  app->plates.push_back(plateAt(0, 500));
  app->update();
  ofPixels first = read(app->slitFbo);
  EXPECT_EQ(pixelAt(first, 1919, 500), kRed);
  EXPECT_EQ(pixelAt(first, 1918, 500), kClear);
  EXPECT_EQ(pixelAt(first, 1919, 300), kClear) << "rows the plate does not cover stay transparent";

  app->plates.clear();
  for (int k = 0; k < 3; ++k) app->update();
  ofPixels later = read(app->slitFbo);
  EXPECT_EQ(pixelAt(later, 1916, 500), kRed);
  for (int x : {1917, 1918, 1919, 1915}) EXPECT_EQ(pixelAt(later, x, 500), kClear) << "column " << x;
  EXPECT_EQ(read(app->slitBackFbo).getPixels()[0], later.getPixels()[0]);
}

TEST_F(StageRecording, AnEmptyListLeavesTheCanvasTransparentAndHitsNoRow) {
  app->update();
  ofPixels canvas = read(app->canvasFbo);
  EXPECT_EQ(pixelAt(canvas, 480, 540), kClear);
  for (int row = 0; row < 1080; ++row) ASSERT_EQ(app->slitHits[row], 0) << row;
}

TEST_F(StageRecording, PlatesThatLeftTheCanvasAreRemovedUnlessHeldOrFlying) {
  ImageSet left = plateAt(-300, 500);
  ImageSet heldLeft = plateAt(-300, 200);
  heldLeft.grabbed = true;
  ImageSet flyingLeft = plateAt(-300, 800);
  flyingLeft.movingIn = true;
  flyingLeft.moveEndTime = ofGetElapsedTimef() + 10;
  flyingLeft.moveStart.set(-300, 800);
  flyingLeft.moveTarget.set(480, 540);
  // Neighbours removed in one pass; the entry behind them is still tested.
  app->plates = {left, left, heldLeft, left, flyingLeft, plateAt(480, 540), left};
  app->update();
  ASSERT_EQ(app->plates.size(), 3u);
  EXPECT_TRUE(app->plates[0].grabbed);
  EXPECT_TRUE(app->plates[1].movingIn);
  EXPECT_FALSE(app->plates[2].grabbed || app->plates[2].movingIn);
}

TEST_F(StageRecording, InsideTheCanvasMeansACornerStrictlyInside) {
  struct Case {
    float x, y, angle;
    bool inside;
  };
  const Case cases[] = {
      {480, 540, 0, true},
      {-100, 540, 0, false},   // right edge exactly on the slit
      {1060, 540, 0, false},   // left edge exactly on the far side
      {-99, 540, 0, true},
      {480, -50, 0, false},    // lower edge on the top
      {-300, 540, 0, false},
  };
  for (const Case& c : cases) {
    ImageSet entry = plateAt(c.x, c.y, c.angle);
    EXPECT_EQ(app->isInbox(entry), c.inside) << c.x << "," << c.y;
  }
  // A long thin plate lying across the canvas's corner has no corner inside.
  ImageSet thin;
  thin.plate.setup(1000, 10, 1000, 10, ofVec2f(0, 0), static_cast<float>(-PI / 4), false, 20);
  EXPECT_FALSE(app->isInbox(thin));
}

TEST_F(StageRecording, AHoveredPlateShowsItsOutlineOnTheCanvasButNotInTheRecording) {
  ImageSet entry = plateAt(0, 500);
  entry.hovered = true;
  app->plates.push_back(entry);
  app->update();
  ofPixels canvas = read(app->canvasFbo);
  ofPixels recording = read(app->slitFbo);
  int greenOnCanvas = 0, greenRecorded = 0;
  for (int y = 440; y < 560; ++y) {
    for (int x = 0; x < 120; ++x) {
      Rgba p = pixelAt(canvas, x, y);
      if (p[1] > 200 && p[0] < 100) ++greenOnCanvas;
    }
    Rgba r = pixelAt(recording, 1919, y);
    if (r[1] > 200 && r[0] < 100) ++greenRecorded;
  }
  EXPECT_GT(greenOnCanvas, 50);
  EXPECT_EQ(greenRecorded, 0);
}

TEST_F(StageRecording, AFlyingPlateStopsJustShortOfItsTargetAfterTheFlight) {
  ImageSet entry = plateAt(-500, 540);
  entry.movingIn = true;
  entry.moveStart.set(-500, 540);
  entry.moveTarget.set(480, 540);
  entry.moveEndTime = ofGetElapsedTimef() + 0.333f;
  app->plates.push_back(entry);
  app->update();
  ASSERT_EQ(app->plates.size(), 1u) << "a flying plate outside the canvas is kept";
  // The last step of the flight comes shortly before its end, the release after it.
  auto until = [](float t) {
    while (ofGetElapsedTimef() < t) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  };
  until(entry.moveEndTime - 0.05f);
  app->update();
  EXPECT_TRUE(app->plates[0].movingIn);
  until(entry.moveEndTime + 0.01f);
  app->update();
  ASSERT_EQ(app->plates.size(), 1u);
  EXPECT_FALSE(app->plates[0].movingIn);
  EXPECT_NEAR(app->plates[0].plate.platePos.x, 480, 40);
  EXPECT_NEAR(app->plates[0].plate.platePos.y, 540, 1);
}

}  // namespace
