#include <gtest/gtest.h>

#include <array>

#include "GlContext.h"
#include "HeldClock.h"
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

  // The recording in picture order, the newest column at 1919.
  ofPixels recording() {
    ofPixels pixels;
    app->readRecording(pixels);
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
  // The column enters near the ring's end and travels past it.
  app->slitHead = 1900;
  app->plates.push_back(plateAt(0, 500));
  app->update();
  ofPixels first = recording();
  EXPECT_EQ(pixelAt(first, 1919, 500), kRed);
  EXPECT_EQ(pixelAt(first, 1918, 500), kClear);
  EXPECT_EQ(pixelAt(first, 1919, 300), kClear) << "rows the plate does not cover stay transparent";

  app->plates.clear();
  for (int k = 0; k < 3; ++k) app->update();
  ofPixels later = recording();
  EXPECT_EQ(pixelAt(later, 1916, 500), kRed);
  for (int x : {1917, 1918, 1919, 1915}) EXPECT_EQ(pixelAt(later, x, 500), kClear) << "column " << x;

  // Far from the newest columns the column travels on unchanged, row by row.
  for (int k = 3; k < 60; ++k) app->update();
  ofPixels farther = recording();
  for (int y = 0; y < 1080; ++y) {
    ASSERT_EQ(pixelAt(farther, 1859, y), pixelAt(first, 1919, y)) << "row " << y;
    ASSERT_EQ(pixelAt(farther, 1860, y), kClear) << "row " << y;
    ASSERT_EQ(pixelAt(farther, 1858, y), kClear) << "row " << y;
  }
}

TEST_F(StageRecording, AnEmptyListLeavesTheCanvasTransparentAndHitsNoRow) {
  app->update();
  ofPixels canvas = read(app->canvasFbo);
  EXPECT_EQ(pixelAt(canvas, 480, 540), kClear);
  for (int row = 0; row < 1080; ++row) ASSERT_EQ(app->slitHits[row], 0) << row;
}

TEST_F(StageRecording, PlatesThatLeftTheCanvasAreRemovedUnlessHeldOrFlying) {
  HeldClock clock(5);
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
  ofPixels recorded = recording();
  int greenOnCanvas = 0, greenRecorded = 0;
  for (int y = 440; y < 560; ++y) {
    for (int x = 0; x < 120; ++x) {
      Rgba p = pixelAt(canvas, x, y);
      if (p[1] > 200 && p[0] < 100) ++greenOnCanvas;
    }
    Rgba r = pixelAt(recorded, 1919, y);
    if (r[1] > 200 && r[0] < 100) ++greenRecorded;
  }
  EXPECT_GT(greenOnCanvas, 50);
  EXPECT_EQ(greenRecorded, 0);
}

TEST_F(StageRecording, TheLongPictureJoinsTheNewestRecordedColumnToTheCanvasSlitColumn) {
  const Rgba older = {255, 0, 255, 255}, newest = {255, 0, 0, 255};
  const Rgba slitSide = {0, 0, 255, 255}, farSide = {0, 255, 0, 255}, middle = {255, 255, 0, 255};
  // The recording's last two columns, drawn in by hand where the picture lies with the head
  // at 700.
  app->slitHead = 700;
  app->slitFbo.begin(true);
  ofClear(0, 0, 0, 0);
  for (auto [x, c] : {std::pair{1918, older}, std::pair{1919, newest}}) {
    glColor4ub(static_cast<GLubyte>(c[0]), static_cast<GLubyte>(c[1]), static_cast<GLubyte>(c[2]), 255);
    ofRect(static_cast<float>(700 + 1 + x), 0, 1, 1080);
  }
  glColor4f(1, 1, 1, 1);
  app->slitFbo.end();
  // Plates of a picture 672 wide, its first four columns blue and its last four green: one
  // from the slit (canvas x 0 to 672), one to the canvas's far edge (288 to 960).
  std::string banded = dir.file("banded.png");
  writeRaw(makeBitmap(672, 200, 24, [&](int x, int) { return x < 4 ? slitSide : x >= 668 ? farSide : middle; }), FIF_PNG,
           banded);
  for (ofVec2f at : {ofVec2f(336, 300), ofVec2f(624, 700)}) {
    ImageSet entry;
    entry.plate.setup(banded, at, 0, 672, 20);
    ASSERT_EQ(entry.plate.plateWidth, 672);
    app->plates.push_back(entry);
  }

  ofPixels saved;
  app->composeLongPicture(saved);
  ASSERT_EQ(saved.getWidth(), 2880);
  ASSERT_EQ(saved.getHeight(), 1080);
  struct Case {
    int x, y;
    Rgba expected;
    const char* what;
  };
  const Case cases[] = {
      {1918, 300, older, "the column recorded before the newest"},
      {1919, 300, newest, "the newest recorded column"},
      {1919, 700, newest, "the newest recorded column"},
      {1920, 300, slitSide, "the canvas's slit column"},
      {1923, 300, slitSide, "the canvas's fourth column"},
      {1924, 300, middle, "the canvas's fifth column"},
      {2879, 700, farSide, "the canvas's last column"},
      {2876, 700, farSide, "the canvas's fourth column from the end"},
      {1920, 700, kClear, "the canvas's slit column where no plate lies"},
      {2879, 300, kClear, "the canvas's last column where no plate lies"},
      {1917, 300, kClear, "the recording before its last two columns"},
  };
  for (const Case& c : cases) EXPECT_EQ(pixelAt(saved, c.x, c.y), c.expected) << c.what << " at x = " << c.x;
}

const float kFrame = 1.0f / 60;

// Updates a frame at a time on the held clock until no plate flies any more, for at most
// 30 seconds of frames. False if one still flies.
bool flyAll(testApp& stage, HeldClock& clock) {
  for (int frames = 0; frames < 30 * 60; ++frames) {
    clock.advance(kFrame);
    stage.update();
    bool flying = false;
    for (ImageSet& entry : stage.plates) flying = flying || entry.movingIn;
    if (!flying) return true;
  }
  return false;
}

TEST_F(StageRecording, APlateWhoseFirstUpdateComesLateStillLandsOnTheCanvas) {
  struct Case {
    const char* what;
    float lateBy;   // before the first update
    float stallAt;  // a stall this long after three on-time updates (0: none)
  };
  const Case cases[] = {{"first update a second late", 1.0f, 0}, {"a second's stall in the flight", 0, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HeldClock clock(5);
    ImageSet entry = plateAt(-500, 540);
    app->plates.clear();
    app->startFlyIn(entry, ofVec2f(-500, 540));
    app->plates.push_back(entry);
    clock.advance(c.lateBy);
    app->update();
    if (c.stallAt > 0) {
      for (int i = 0; i < 3; ++i) {
        clock.advance(kFrame);
        app->update();
      }
      clock.advance(c.stallAt);
    }
    ASSERT_TRUE(flyAll(*app, clock));
    EXPECT_EQ(app->plates.size(), 1u) << "the plate arrived and stays";
    if (app->plates.size() != 1) continue;
    EXPECT_TRUE(app->isInbox(app->plates[0]));
    // A gap of more than 0.1 s counts as one frame, so the flight's last step came at 0.7 of
    // it or later: its grabbed point lies at least sin(0.7 x 90 degrees) of the way in.
    EXPECT_GT(app->plates[0].plate.grabPos.x, -500 + 980 * 0.891f);
    EXPECT_LT(app->plates[0].plate.grabPos.x, 480);
    EXPECT_NEAR(app->plates[0].plate.grabPos.y, 540, 1e-3);
  }
}

TEST_F(StageRecording, EveryPlateOfALargeDropOffTheCanvasArrives) {
  // Large pictures take long to decode, all within the one drop event.
  HeldClock clock(5);
  std::vector<std::string> files;
  for (int i = 0; i < 3; ++i) {
    std::string path = dir.file("large" + std::to_string(i) + ".png");
    writeRaw(makeBitmap(3000, 2000, 24, [i](int x, int y) { return Rgba{(x + i * 40) & 255, y & 255, 90, 255}; }),
             FIF_PNG, path);
    files.push_back(path);
  }
  app->windowResized(1248, 702);
  ofSetWindowShape(1248, 702);
  app->viewState = 1;
  ofDragInfo drop;
  drop.files = files;
  // The far left of the window maps off the canvas, so every plate flies in.
  drop.position.set(5, 350);
  app->dragEvent(drop);
  ASSERT_EQ(app->plates.size(), 3u);
  for (ImageSet& entry : app->plates) EXPECT_TRUE(entry.movingIn);
  // The drop's decoding held the stage up: its first update comes two seconds after.
  clock.advance(2);
  ASSERT_TRUE(flyAll(*app, clock));
  ASSERT_EQ(app->plates.size(), 3u) << "every plate of the drop arrived";
  for (ImageSet& entry : app->plates) EXPECT_TRUE(app->isInbox(entry));
}

}  // namespace
