#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "GlContext.h"
#include "GlDraw.h"
#include "HeldClock.h"
#include "ImageFixtures.h"
#include "SoundFile.h"
#include "testApp.h"

namespace {

// The published classic 3-D noise, written out in scalar steps from its formula, in single
// precision: the reference for where the programs' patterns fall. It is held to the values
// worked out by another route (publishedNoise below), so a fault in the programs cannot
// hide in a copy of them.
float mod289(float x) { return x - std::floor(x * (1.0f / 289.0f)) * 289.0f; }
float permute(float x) { return mod289((x * 34.0f + 1.0f) * x); }
float fract(float x) { return x - std::floor(x); }

float cornerRamp(float cx, float cy, float cz, float dx, float dy, float dz) {
  float hash = permute(permute(permute(cx) + cy) + cz);
  float gx = fract(hash * (1.0f / 7.0f));
  float gy = fract(std::floor(hash * (1.0f / 7.0f)) * (1.0f / 7.0f)) - 0.5f;
  float gz = 0.5f - std::fabs(gx) - std::fabs(gy);
  if (gz <= 0) {
    gx -= (gx >= 0 ? 1.0f : 0.0f) - 0.5f;
    gy -= (gy >= 0 ? 1.0f : 0.0f) - 0.5f;
  }
  float norm = 1.79284291400159f - 0.85373472095314f * (gx * gx + gy * gy + gz * gz);
  return norm * (gx * dx + gy * dy + gz * dz);
}

float fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }
float mix(float a, float b, float t) { return a + (b - a) * t; }

float cnoise(float x, float y, float z) {
  float cell[3] = {std::floor(x), std::floor(y), std::floor(z)};
  float f[3] = {x - cell[0], y - cell[1], z - cell[2]};
  float i0[3], i1[3];
  for (int k = 0; k < 3; ++k) {
    i0[k] = mod289(cell[k]);
    i1[k] = mod289(cell[k] + 1);
  }
  float n[2][2][2];
  for (int a = 0; a < 2; ++a)
    for (int b = 0; b < 2; ++b)
      for (int c = 0; c < 2; ++c)
        n[a][b][c] = cornerRamp(a ? i1[0] : i0[0], b ? i1[1] : i0[1], c ? i1[2] : i0[2], f[0] - a, f[1] - b, f[2] - c);
  float u = fade(f[0]), v = fade(f[1]), w = fade(f[2]);
  float z0 = mix(mix(n[0][0][0], n[1][0][0], u), mix(n[0][1][0], n[1][1][0], u), v);
  float z1 = mix(mix(n[0][0][1], n[1][0][1], u), mix(n[0][1][1], n[1][1][1], u), v);
  return 2.2f * mix(z0, z1, w);
}

// Where the dissolve shows the info view, for pixel (x, y) of a window `width` wide.
float frameLost(int x, int y, float width, float time) {
  float px = x + 0.5f, py = y + 0.5f;
  float band = std::floor(py / 5.0f);
  return (cnoise((px + width * band) * 0.002f, time * 0.001f, 0) + 1) * 0.5f;
}

bool near(const Rgba& a, const Rgba& b, int tolerance, bool withAlpha = true) {
  for (int k = 0; k < (withAlpha ? 4 : 3); ++k)
    if (std::abs(a[k] - b[k]) > tolerance) return false;
  return true;
}

std::string show(const Rgba& c) {
  return "(" + std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]) + "," +
         std::to_string(c[3]) + ")";
}

// A stage set up in the test's GL context, its overlay drawn into a buffer of a window's
// size. Its click and hover sounds are replaced by long tones, so whether one is playing
// can be looked at without a race against a short sound's end.
class Overlay : public GlTest {
protected:
  static constexpr int W = 1000;
  static constexpr int H = 600;
  TempDir dir;
  testApp* app = nullptr;
  ofFbo target;

  void SetUp() override {
    GlTest::SetUp();
    setenv("ALSOFT_DRIVERS", "null", 0);
    ofSetDataPathRoot("../Resources/data/");
    app = new testApp();
    app->setup();
    app->windowResized(W, H);
    target.allocate(fboSettings(W, H));

    SoundFile tone;
    tone.channels = 1;
    tone.rate = 44100;
    tone.appendTone(440, 30, 0.1f);
    std::string path = dir.file("tone.wav");
    ASSERT_TRUE(tone.write(path));
    ASSERT_TRUE(app->clickSound.loadSound(path));
    ASSERT_TRUE(app->overButtonSound.loadSound(path));
  }

  void TearDown() override {
    delete app;
    GlTest::TearDown();
  }

  ofPixels frame(float now, int windowWidth = W) {
    target.begin(true);
    ofClear(0, 0, 0, 0);
    app->drawToolsAt(windowWidth, H, now);
    target.end();
    ofPixels pixels;
    target.readToPixels(pixels);
    return pixels;
  }

  // Whether the sound was started since the last look; stops it.
  static bool played(ofSoundPlayer& sound) {
    bool playing = sound.getIsPlaying();
    sound.stop();
    return playing;
  }
  bool clicked() { return played(app->clickSound); }
  bool hoverPlayed() { return played(app->overButtonSound); }

  void buttonsIdle() { app->saveButtonState = app->videoButtonState = app->infoButtonState = 0; }
};

TEST_F(Overlay, BothProgramsCompileAndLinkAndTheStageStartsWithTheInfoView) {
  testApp fresh;
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  fresh.setup();
  std::string err = testing::internal::GetCapturedStderr();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(fresh.rolloverShader.isLoaded());
  EXPECT_TRUE(fresh.transitionShader.isLoaded());
  EXPECT_EQ(err.find("[ofShader"), std::string::npos) << err;
  EXPECT_EQ(out.find("[ofShader"), std::string::npos) << "no compiler messages either:\n" << out;
  EXPECT_EQ(fresh.viewState, 2);
  EXPECT_EQ(fresh.viewStateEnd, 0.0f);
  EXPECT_EQ(fresh.autoRotateSpeed, 0.0f);
  EXPECT_EQ(fresh.saveButtonState + fresh.videoButtonState + fresh.infoButtonState, 0);
}

// Every transition of the view-state machine that input causes, and the inputs that cause
// none. A fade that starts ends one second after the event, on the stage's clock held by the
// test at a new time for each event.
TEST_F(Overlay, InputChangesTheViewStateOnlyWhereTheTableSays) {
  enum Event { ReleaseLeft, ReleaseMiddle, ReleaseRight, EmptyDrop, KeyV, KeyShiftV, KeyX, InfoClick };
  const char* names[] = {"left release", "middle release", "right release", "drop", "v", "V", "x", "info click"};
  struct Row {
    int from;
    Event event;
    int to;
    bool click;
    bool fadeStarts;
    int infoState;
  };
  const Row rows[] = {
      {2, ReleaseLeft, 3, true, true, 1},    {2, ReleaseMiddle, 3, true, true, 1},
      {2, ReleaseRight, 3, true, true, 1},   {2, EmptyDrop, 3, true, true, 1},
      {2, KeyV, 3, false, true, 1},          {2, KeyShiftV, 3, false, true, 1},
      {2, KeyX, 2, false, false, 0},         {2, InfoClick, 3, true, true, 1},
      {1, InfoClick, 0, true, true, 1},      {1, ReleaseLeft, 1, false, false, 0},
      {1, ReleaseRight, 1, false, false, 0}, {1, EmptyDrop, 1, false, false, 0},
      {1, KeyV, 1, false, false, 0},         {1, KeyShiftV, 1, false, false, 0},
      {0, ReleaseLeft, 0, false, false, 0},  {0, KeyV, 0, false, false, 0},
      {0, EmptyDrop, 0, false, false, 0},    {0, InfoClick, 0, false, false, 2},
      {3, ReleaseLeft, 3, false, false, 0},  {3, KeyV, 3, false, false, 0},
      {3, EmptyDrop, 3, false, false, 0},    {3, InfoClick, 3, false, false, 2},
  };
  const float untouched = 1234.5f;
  HeldClock clock(7);
  for (const Row& row : rows) {
    std::string name = std::string(names[row.event]) + " in view state " + std::to_string(row.from);
    app->viewState = row.from;
    app->viewStateEnd = untouched;
    buttonsIdle();
    hoverPlayed();
    clock.advance(0.5f);
    switch (row.event) {
      case ReleaseLeft: app->mouseReleased(500, 300, 0); break;
      case ReleaseMiddle: app->mouseReleased(500, 300, 1); break;
      case ReleaseRight: app->mouseReleased(500, 300, 2); break;
      case EmptyDrop: {
        ofDragInfo drop;
        drop.position.set(500, 300);
        app->dragEvent(drop);
        break;
      }
      case KeyV: app->keyPressed('v'); break;
      case KeyShiftV: app->keyPressed('V'); break;
      case KeyX: app->keyPressed('x'); break;
      case InfoClick:
        app->mouseMoved(40, 40);
        app->mousePressed(40, 40, 0);
        app->mouseReleased(40, 40, 0);
        break;
    }
    EXPECT_EQ(app->viewState, row.to) << name;
    EXPECT_EQ(clicked(), row.click) << name;
    EXPECT_EQ(app->infoButtonState, row.infoState) << name;
    if (row.fadeStarts) {
      EXPECT_EQ(app->viewStateEnd, ofGetElapsedTimef() + 1) << name;
    } else {
      EXPECT_EQ(app->viewStateEnd, untouched) << name;
    }
  }
}

TEST_F(Overlay, FadesEndStrictlyAfterTheirEndTime) {
  struct Row {
    int from;
    float now;
    int to;
  };
  const Row rows[] = {
      {3, 9.0f, 3}, {3, 10.0f, 3}, {3, 10.001f, 1}, {0, 9.0f, 0}, {0, 10.0f, 0},
      {0, 10.001f, 2}, {1, 11.0f, 1}, {2, 11.0f, 2},
  };
  for (const Row& row : rows) {
    app->viewState = row.from;
    app->viewStateEnd = 10.0f;
    app->stepViewState(row.now);
    EXPECT_EQ(app->viewState, row.to) << row.from << " at " << row.now;
  }

  // The frame in which the closing ends is already drawn interactive: no sheet.
  app->viewState = 3;
  app->viewStateEnd = 10.0f;
  ofPixels pixels = frame(10.5f);
  EXPECT_EQ(app->viewState, 1);
  EXPECT_EQ(pixelAt(pixels, 500, 300), clearBlack);
  app->viewState = 0;
  pixels = frame(10.5f);
  EXPECT_EQ(app->viewState, 2);
  EXPECT_NEAR(pixelAt(pixels, 500, 300)[1], 178, 1) << "the sheet, 0.7 of full green";
}

TEST_F(Overlay, HitBoxesAreOpenAndTheInfoBoxHasTheCloseButtonsSize) {
  // ofGetWidth() is 0 here, so the overlay is 853 wide, as for any window under 854:
  // save button 213 × 40 at (396, 20), camera button 213 × 40 at (620, 20), info 40 × 40.
  struct Row {
    int x, y;
    int save, camera, info;
  };
  const Row rows[] = {
      {397, 21, 1, 0, 0}, {396, 30, 0, 0, 0}, {608, 59, 1, 0, 0}, {609, 30, 0, 0, 0}, {500, 20, 0, 0, 0},
      {500, 60, 0, 0, 0}, {621, 21, 0, 1, 0}, {620, 30, 0, 0, 0}, {832, 59, 0, 1, 0}, {833, 30, 0, 0, 0},
      {21, 21, 0, 0, 1},  {20, 30, 0, 0, 0},  {59, 59, 0, 0, 1},  {60, 30, 0, 0, 0},  {30, 60, 0, 0, 0},
      {300, 300, 0, 0, 0},
  };
  app->hasCamera = true;
  for (int state : {1, 2}) {
    for (const Row& row : rows) {
      app->viewState = state;
      buttonsIdle();
      app->mouseMoved(row.x, row.y);
      std::string at = std::to_string(row.x) + "," + std::to_string(row.y) + " in view state " + std::to_string(state);
      EXPECT_EQ(app->saveButtonState, row.save) << at;
      EXPECT_EQ(app->videoButtonState, row.camera) << at;
      EXPECT_EQ(app->infoButtonState, row.info) << at;
      EXPECT_EQ(hoverPlayed(), row.save + row.camera + row.info == 1) << "hover sound " << at;
    }
  }

  app->hasCamera = false;
  buttonsIdle();
  app->mouseMoved(700, 40);
  EXPECT_EQ(app->videoButtonState, 0) << "no camera, no camera button";
  EXPECT_FALSE(hoverPlayed());

  ofTexture wide;
  wide.allocate(100, 10, GL_RGBA);
  app->closeButton = wide;
  buttonsIdle();
  app->mouseMoved(100, 25);
  EXPECT_EQ(app->infoButtonState, 1) << "inside the close button's 100 × 10";
  app->mouseMoved(30, 35);
  EXPECT_EQ(app->infoButtonState, 0) << "outside it, though on the question button";
}

TEST_F(Overlay, HoverPressAndReleaseOfTheButtons) {
  app->viewState = 1;
  buttonsIdle();

  // The hover sound plays on entering only; a pressed button stays pressed inside.
  app->mouseMoved(40, 40);
  EXPECT_TRUE(hoverPlayed());
  app->mouseMoved(45, 45);
  EXPECT_FALSE(hoverPlayed());
  EXPECT_EQ(app->infoButtonState, 1);
  app->mousePressed(45, 45, 2);
  EXPECT_EQ(app->infoButtonState, 2) << "any mouse button presses";
  app->mouseMoved(46, 46);
  EXPECT_EQ(app->infoButtonState, 2);
  EXPECT_FALSE(hoverPlayed());

  // Pressed, moved off and released: nothing fires.
  app->mouseMoved(300, 300);
  EXPECT_EQ(app->infoButtonState, 0);
  app->mouseReleased(300, 300, 0);
  EXPECT_EQ(app->viewState, 1);
  EXPECT_FALSE(clicked());

  // A press away from every button presses none.
  app->mousePressed(300, 300, 0);
  EXPECT_EQ(app->saveButtonState + app->videoButtonState + app->infoButtonState, 0);
  app->mouseReleased(300, 300, 0);

  // Pressed on the save button, moved off, released: no save, no click.
  app->mousePressed(450, 40, 0);
  EXPECT_EQ(app->saveButtonState, 2);
  app->mouseReleased(450, 200, 0);
  EXPECT_EQ(app->saveButtonState, 0);
  EXPECT_FALSE(clicked());

  // A button pressed during a fade keeps its press and fires at the next release over it
  // in view state 1.
  app->viewState = 3;
  app->viewStateEnd = ofGetElapsedTimef() + 1;
  app->mousePressed(40, 40, 0);
  app->mouseReleased(40, 40, 0);
  EXPECT_EQ(app->infoButtonState, 2);
  EXPECT_FALSE(clicked());
  app->stepViewState(app->viewStateEnd + 0.01f);
  ASSERT_EQ(app->viewState, 1);
  app->mouseReleased(40, 40, 0);
  EXPECT_EQ(app->viewState, 0);
  EXPECT_TRUE(clicked());
  EXPECT_EQ(app->infoButtonState, 1);

  // The camera button adds a camera plate and stays hovered.
  app->viewState = 1;
  app->hasCamera = true;
  buttonsIdle();
  app->mousePressed(700, 40, 0);
  EXPECT_EQ(app->videoButtonState, 2);
  app->mouseReleased(700, 40, 0);
  EXPECT_TRUE(clicked());
  EXPECT_EQ(app->videoButtonState, 1);
  EXPECT_EQ(app->plates.size(), 1u);
  EXPECT_EQ(app->viewState, 1);
}

TEST_F(Overlay, ButtonsSitAtTheirCornersOfAnOverlayAtLeast853Wide) {
  app->viewState = 1;
  app->hasCamera = true;
  buttonsIdle();
  ofImage save;
  ASSERT_TRUE(save.loadImage("asset/view/save_bt.png"));
  int firstOpaque = -1;
  for (int x = 0; x < save.getWidth() && firstOpaque < 0; ++x)
    if (pixelAt(save.getPixelsRef(), x, 20)[3] > 128) firstOpaque = x;
  ASSERT_GE(firstOpaque, 0);

  auto leftEdge = [](const ofPixels& pixels, int from, int to) {
    for (int x = from; x < to; ++x)
      if (pixelAt(pixels, x, 40)[3] > 128) return x;
    return -1;
  };
  struct Row {
    int windowWidth, saveX, cameraX;
  };
  for (Row row : {Row{800, 396, 620}, Row{853, 396, 620}, Row{1000, 543, 767}}) {
    ofPixels pixels = frame(1.0f, row.windowWidth);
    EXPECT_EQ(leftEdge(pixels, 300, row.saveX + 100), row.saveX + firstOpaque) << row.windowWidth;
    EXPECT_EQ(leftEdge(pixels, row.saveX + 214, row.cameraX + 100), row.cameraX + firstOpaque) << row.windowWidth;
  }
  ofPixels pixels = frame(1.0f);
  EXPECT_GT(pixelAt(pixels, 40, 40)[3], 128) << "the info button at (20, 20)";
  EXPECT_GT(pixelAt(pixels, 75, 40)[3], 0) << "the title from (70, 20)";
  EXPECT_EQ(pixelAt(pixels, 500, 300), clearBlack) << "no sheet in view state 1";
  app->hasCamera = false;
  pixels = frame(1.0f);
  EXPECT_EQ(leftEdge(pixels, 757, 1000), -1) << "no camera, no camera button";
}

TEST_F(Overlay, InfoViewFitsTheInstructionsUnderTheTitle) {
  app->viewState = 2;
  buttonsIdle();
  ofPixels pixels = frame(1.0f);
  Rgba sheet = pixelAt(pixels, 5, 590);
  EXPECT_TRUE(near(sheet, {121, 178, 0, 125}, 2)) << show(sheet) << ": yellow-green at 0.7";
  EXPECT_TRUE(near(pixelAt(pixels, 999, 599), sheet, 0)) << "the sheet covers the window";

  // The 1100 × 500 picture fits 870 × 440: drawn 870 × 395 at (65, 80).
  ofImage instructions;
  ASSERT_TRUE(instructions.loadImage("asset/view/instructions.png"));
  ASSERT_EQ(instructions.getWidth(), 1100);
  ASSERT_EQ(instructions.getHeight(), 500);
  int differ = 0, looked = 0;
  for (int y = 82; y < 80 + 393; y += 7) {
    for (int x = 67; x < 65 + 868; x += 7) {
      // Nearest picture pixel of this window pixel; only where the picture is plain there.
      int sx = static_cast<int>((x + 0.5f - 65) * 1100 / 870);
      int sy = static_cast<int>((y + 0.5f - 80) * 500 / 395.4545f);
      Rgba p = pixelAt(instructions.getPixelsRef(), sx, sy);
      bool plain = true;
      for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
          if (pixelAt(instructions.getPixelsRef(), std::min(1099, std::max(0, sx + dx)),
                      std::min(499, std::max(0, sy + dy))) != p)
            plain = false;
      if (!plain) continue;
      ++looked;
      float a = p[3] / 255.0f;
      Rgba expected = {static_cast<int>(p[0] * a + sheet[0] * (1 - a) + 0.5f),
                       static_cast<int>(p[1] * a + sheet[1] * (1 - a) + 0.5f),
                       static_cast<int>(p[2] * a + sheet[2] * (1 - a) + 0.5f), 0};
      if (!near(pixelAt(pixels, x, y), expected, 3, false)) ++differ;
    }
  }
  EXPECT_GT(looked, 1000);
  EXPECT_EQ(differ, 0) << "of " << looked << " plain places of the picture";
  EXPECT_TRUE(near(pixelAt(pixels, 65 + 875, 300), sheet, 0)) << "nothing right of the fitted picture";
  EXPECT_TRUE(near(pixelAt(pixels, 500, 80 + 400), sheet, 0)) << "nothing below it";
  EXPECT_GT(pixelAt(pixels, 40, 40)[3], 200) << "the close button";
}

TEST_F(Overlay, NoiseOfTheProgramsAgreesWithItsFormula) {
  // Colour c of the rollover is clamp(cnoise(x, y, time × 1000 + k) + 0.5, 0, 1) for
  // k = 0, 500, 1000 where the picture is not transparent.
  ofPixels picture;
  picture.allocate(64, 64, OF_IMAGE_COLOR_ALPHA);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      unsigned char* p = picture.getPixels() + (y * 64 + x) * 4;
      p[0] = p[1] = p[2] = 255;
      p[3] = x < 16 ? 0 : 255;
    }
  ofTexture texture;
  texture.allocate(64, 64, GL_RGBA);
  texture.loadData(picture.getPixels(), 64, 64, GL_RGBA);

  const float time = 3.25f;
  target.begin(true);
  ofClear(0, 0, 0, 0);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  app->rolloverShader.begin();
  app->rolloverShader.setUniformTexture("src", texture, 0);
  app->rolloverShader.setUniform1f("time", time);
  glBegin(GL_QUADS);
  glVertex2i(0, 0);
  glVertex2i(64, 0);
  glVertex2i(64, 64);
  glVertex2i(0, 64);
  glEnd();
  app->rolloverShader.end();
  target.end();
  ofPixels pixels;
  target.readToPixels(pixels);

  int compared = 0;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      Rgba got = pixelAt(pixels, x, y);
      if (x < 16) {
        ASSERT_EQ(got, clearBlack) << "transparent parts stay as they are, " << x << "," << y;
        continue;
      }
      EXPECT_EQ(got[3], 255);
      for (int k = 0; k < 3; ++k) {
        float n = cnoise(x + 0.5f, y + 0.5f, time * 1000 + 500.0f * k) + 0.5f;
        float expected = std::min(1.0f, std::max(0.0f, n)) * 255;
        EXPECT_NEAR(got[k], expected, 2.0) << "channel " << k << " at " << x << "," << y;
        ++compared;
      }
    }
  }
  EXPECT_EQ(compared, 48 * 64 * 3);
}

namespace {
// The dissolve's noise (cnoise(x, y, 0) + 1) / 2 at x = pos.x × 0.002 (width 0) and
// y = time × 0.001, worked out from the published classic 3-D noise by
// tests/support/classic_noise.py, not from the programs. The last three lie next to lattice
// corners whose hash is 0, where the published gradient comes from folding where gz <= 0.
struct NoiseAt {
  float posX, time, frameLost;
};
const NoiseAt publishedNoise[] = {
    {1605.0f, 1170.0f, 0.482569f},    {11355.0f, 25170.0f, 0.572610f},  {21105.0f, 49170.0f, 0.588705f},
    {30855.0f, 72300.0f, 0.255659f},  {40605.0f, 96300.0f, 0.411938f},  {50030.0f, 120300.0f, 0.296570f},
    {59780.0f, 143430.0f, 0.456565f}, {69530.0f, 167430.0f, 0.352478f}, {79280.0f, 191430.0f, 0.487456f},
    {89030.0f, 214560.0f, 0.644204f}, {98455.0f, 238560.0f, 0.437332f}, {108205.0f, 262560.0f, 0.475218f},
    {1100.0f, 151400.0f, 0.367659f},  {2100.0f, 30400.0f, 0.354375f},   {2600.0f, 12400.0f, 0.335413f},
};
// The frames of a 1000 x 600 window whose noise comes nearest to 0 and to 1, with their least
// and greatest value, by the same script.
struct FrameExtreme {
  float time, value;
};
const FrameExtreme lowFrame = {257568.0f, 0.0544f};
const FrameExtreme highFrame = {819495.0f, 0.9531f};

ofTexture opaqueWhite() {
  ofPixels picture;
  picture.allocate(4, 4, OF_IMAGE_COLOR_ALPHA);
  std::fill(picture.getPixels(), picture.getPixels() + 4 * 4 * 4, 255);
  ofTexture texture;
  texture.allocate(4, 4, GL_RGBA);
  texture.loadData(picture.getPixels(), 4, 4, GL_RGBA);
  return texture;
}
}  // namespace

// The dissolve's program at each point: three pixels of its own per point, with its own
// time and fade, the fade halved towards the point's noise until it is known to 1e-6.
TEST_F(Overlay, TheDissolvesNoiseIsThePublishedClassicNoise) {
  const int n = static_cast<int>(std::size(publishedNoise));
  ofFbo probe;
  probe.allocate(fboSettings(3 * n, 1));
  ofTexture white = opaqueWhite();
  std::vector<double> lo(n, 0.0), hi(n, 1.0);
  for (int round = 0; round < 20; ++round) {
    probe.begin(true);
    ofClear(0, 0, 0, 0);
    glDisable(GL_BLEND);
    app->transitionShader.begin();
    app->transitionShader.setUniformTexture("src", white, 0);
    app->transitionShader.setUniform1f("width", 0.0f);
    for (int i = 0; i < n; ++i) {
      const NoiseAt& p = publishedNoise[i];
      app->transitionShader.setUniform1f("time", p.time);
      app->transitionShader.setUniform1f("alpha", static_cast<float>((lo[i] + hi[i]) / 2));
      // Pixel 3i + 1 gets pos.x = p.posX at its centre.
      glPushMatrix();
      glTranslatef(3.0f * i + 1.5f - p.posX, 0, 0);
      glBegin(GL_QUADS);
      glVertex2f(p.posX - 1.5f, 0);
      glVertex2f(p.posX + 1.5f, 0);
      glVertex2f(p.posX + 1.5f, 1);
      glVertex2f(p.posX - 1.5f, 1);
      glEnd();
      glPopMatrix();
    }
    app->transitionShader.end();
    probe.end();
    ofPixels pixels;
    probe.readToPixels(pixels);
    for (int i = 0; i < n; ++i) {
      const double mid = (lo[i] + hi[i]) / 2;
      (pixelAt(pixels, 3 * i + 1, 0)[3] == 255 ? hi[i] : lo[i]) = mid;  // shown where the noise is below the fade
    }
  }
  for (int i = 0; i < n; ++i)
    EXPECT_NEAR((lo[i] + hi[i]) / 2, publishedNoise[i].frameLost, 1e-3)
        << "pos.x " << publishedNoise[i].posX << ", time " << publishedNoise[i].time;
}

// Over one frame the dissolve follows one line of the noise; in the frames that come nearest
// to 0 and to 1 it reaches below 0.06 and above 0.95, so that a fade shows some of the info
// view early on and hides some of it until nearly the end.
TEST_F(Overlay, TheDissolvesNoiseSpansNearlyZeroToOne) {
  ofTexture white = opaqueWhite();
  auto shownPixels = [&](float time, float alpha) {
    target.begin(true);
    ofClear(0, 0, 0, 0);
    glDisable(GL_BLEND);
    app->transitionShader.begin();
    app->transitionShader.setUniformTexture("src", white, 0);
    app->transitionShader.setUniform1f("time", time);
    app->transitionShader.setUniform1f("alpha", alpha);
    app->transitionShader.setUniform1f("width", static_cast<float>(W));
    glBegin(GL_QUADS);
    glVertex2i(0, 0);
    glVertex2i(W, 0);
    glVertex2i(W, H);
    glVertex2i(0, H);
    glEnd();
    app->transitionShader.end();
    target.end();
    ofPixels pixels;
    target.readToPixels(pixels);
    int shown = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) shown += pixelAt(pixels, x, y)[3] == 255;
    return shown;
  };
  EXPECT_EQ(shownPixels(lowFrame.time, lowFrame.value - 0.005f), 0);
  EXPECT_GT(shownPixels(lowFrame.time, lowFrame.value + 0.005f), 0);
  EXPECT_GT(shownPixels(lowFrame.time, 0.08f), 0) << "some of the info view early in the fade";
  EXPECT_EQ(shownPixels(highFrame.time, highFrame.value + 0.005f), W * H);
  EXPECT_LT(shownPixels(highFrame.time, highFrame.value - 0.005f), W * H);
  EXPECT_LT(shownPixels(highFrame.time, 0.92f), W * H) << "some of it hidden until late in the fade";
}

TEST(OverlayNoise, TheTestsReferenceGivesThePublishedValues) {
  for (const NoiseAt& p : publishedNoise)
    EXPECT_NEAR((cnoise(p.posX * 0.002f, p.time * 0.001f, 0) + 1) * 0.5f, p.frameLost, 2e-5f)
        << "pos.x " << p.posX << ", time " << p.time;
  for (float p : {0.0f, 1.0f, 7.0f, -3.0f, 290.0f}) EXPECT_NEAR(cnoise(p, 2 * p, 5), 0.0f, 1e-6f) << "lattice " << p;
}

TEST_F(Overlay, DissolveShowsTheInfoViewWhereTheNoiseIsBelowTheFade) {
  buttonsIdle();
  const float now = 10.0f;
  app->viewState = 2;
  ofPixels infoView = frame(now);
  app->viewState = 1;
  ofPixels buttonsOnly = frame(now);

  // b = 0: nothing of the info view, the buttons in full.
  app->viewState = 0;
  app->viewStateEnd = now + 1;
  ofPixels opening = frame(now);
  int differ = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (!near(pixelAt(opening, x, y), pixelAt(buttonsOnly, x, y), 1)) ++differ;
  EXPECT_EQ(differ, 0) << "b = 0";

  // b = 1: all of the info view, where and the same way up as view state 2 draws it;
  // the buttons have faded out.
  app->viewState = 3;
  app->viewStateEnd = now + 1;
  ofPixels closing = frame(now);
  differ = 0;
  int lost = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      if (frameLost(x, y, W, now) >= 0.999f) {
        ++lost;
        continue;
      }
      if (!near(pixelAt(closing, x, y), pixelAt(infoView, x, y), 2, false)) ++differ;
    }
  EXPECT_EQ(differ, 0) << "b = 1";
  EXPECT_LT(lost, W * H / 1000);

  // b = 0.5: the info view in the patches of the noise, along bands 5 pixels high, over
  // the buttons at half strength.
  app->viewState = 3;
  app->viewStateEnd = now + 0.5f;
  ofPixels half = frame(now);
  int shown = 0, hidden = 0;
  differ = 0;
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      float lostAt = frameLost(x, y, W, now);
      if (std::fabs(lostAt - 0.5f) < 0.01f) continue;
      Rgba got = pixelAt(half, x, y);
      Rgba under = pixelAt(buttonsOnly, x, y);
      if (lostAt < 0.5f) {
        // The translucent sheet lets the buttons through: compare where there are none.
        if (under[3] != 0) continue;
        ++shown;
        if (!near(got, pixelAt(infoView, x, y), 2, false)) ++differ;
      } else {
        ++hidden;
        if (!near(got, {under[0] / 2, under[1] / 2, under[2] / 2, 0}, 2, false)) ++differ;
      }
    }
  }
  EXPECT_EQ(differ, 0) << "b = 0.5";
  EXPECT_GT(shown, W * H / 10);
  EXPECT_GT(hidden, W * H / 10);
}

TEST_F(Overlay, AHoveredButtonStaysOpaqueWhileTheOthersFade) {
  app->hasCamera = true;
  buttonsIdle();
  // A time at which the dissolve leaves enough of each button alone.
  const float now = 500.0f;
  app->viewState = 1;
  ofPixels full = frame(now);
  app->viewState = 3;
  app->viewStateEnd = now + 0.5f;
  app->saveButtonState = 1;
  ofPixels fading = frame(now);
  // Places of each button that the dissolve leaves alone and the picture covers fully.
  auto check = [&](int left, int alpha) {
    int looked = 0, matching = 0;
    for (int y = 21; y < 60; ++y) {
      for (int x = left + 1; x < left + 213; ++x) {
        if (frameLost(x, y, W, now) < 0.51f || pixelAt(full, x, y)[3] != 255) continue;
        ++looked;
        if (std::abs(pixelAt(fading, x, y)[3] - alpha) <= 2) ++matching;
      }
    }
    EXPECT_GT(looked, 100) << left;
    EXPECT_EQ(matching, looked) << left;
  };
  check(543, 255);  // the hovered save button
  check(767, 64);   // the camera button at alpha 0.5, stored as 0.5 × 0.5
}

TEST_F(Overlay, WithoutItsProgramsTheOverlayIsDrawnWithoutTheEffects) {
  testing::internal::CaptureStderr();
  app->rolloverShader.setupShaderFromSource(GL_FRAGMENT_SHADER, "void main() { broken }");
  EXPECT_FALSE(app->rolloverShader.linkProgram());
  app->transitionShader.setupShaderFromSource(GL_FRAGMENT_SHADER, "void main() { broken }");
  EXPECT_FALSE(app->transitionShader.linkProgram());
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("failed to compile"), std::string::npos) << err;

  const float now = 10.0f;
  buttonsIdle();
  app->viewState = 2;
  ofPixels infoView = frame(now);
  app->viewState = 1;
  ofPixels plain = frame(now);
  app->saveButtonState = 1;
  app->infoButtonState = 1;
  ofPixels hovered = frame(now);
  int differ = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < W; ++x)
      if (pixelAt(hovered, x, y) != pixelAt(plain, x, y)) ++differ;
  EXPECT_EQ(differ, 0) << "hovered buttons are drawn plainly";

  // The dissolve becomes a cross-fade.
  buttonsIdle();
  app->viewState = 3;
  app->viewStateEnd = now + 0.5f;
  ofPixels half = frame(now);
  differ = 0;
  for (int y = 100; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      Rgba v = pixelAt(infoView, x, y);
      if (!near(pixelAt(half, x, y), {v[0] / 2, v[1] / 2, v[2] / 2, 0}, 2, false)) ++differ;
    }
  EXPECT_EQ(differ, 0);
}

TEST_F(Overlay, TheDissolveBufferFollowsTheWindowSize) {
  ASSERT_TRUE(app->transitionFbo.isAllocated());
  EXPECT_EQ(app->transitionFbo.getWidth(), W);
  EXPECT_EQ(app->transitionFbo.getHeight(), H);
  GLuint id = app->transitionFbo.getTextureReference().getTextureId();
  app->windowResized(W, H);
  EXPECT_EQ(app->transitionFbo.getTextureReference().getTextureId(), id) << "the same size keeps the buffer";
  app->windowResized(W, 0);
  EXPECT_EQ(app->transitionFbo.getHeight(), H) << "height 0 changes nothing";
  app->windowResized(640, 360);
  EXPECT_EQ(app->transitionFbo.getWidth(), 640);
  EXPECT_EQ(app->transitionFbo.getHeight(), 360);
  EXPECT_FLOAT_EQ(app->viewScale, 360 / 1250.0f);
}

}  // namespace
