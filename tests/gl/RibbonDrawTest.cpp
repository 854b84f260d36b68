#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "GlContext.h"
#include "GlDraw.h"
#include "ImageFixtures.h"
#include "NoAudioInput.h"
#include "PulseSandbox.h"
#include "SoundFile.h"
#include "testApp.h"

namespace {

using Clock = std::chrono::steady_clock;

const Rgba yellow = {255, 255, 0, 255};
const Rgba magenta = {255, 0, 255, 255};
const Rgba white = {255, 255, 255, 255};

void fill(float x, float y, float w, float h, Rgba c) {
  glColor4ub(static_cast<GLubyte>(c[0]), static_cast<GLubyte>(c[1]), static_cast<GLubyte>(c[2]),
             static_cast<GLubyte>(c[3]));
  ofRect(x, y, w, h);
  glColor4f(1, 1, 1, 1);
}

// The stage set up in the test's GL context, without audio input. The stage's own step draws
// the unturned scene 1:1 into a 1920 x 1080 buffer: the canvas quad at the slit (x = 970),
// then the ribbon in the same matrix, under the state the scene's fit and turn set up.
class RibbonDraw : public GlTest {
protected:
  void SetUp() override {
    GlTest::SetUp();
    ofSetDataPathRoot("../Resources/data/");
    app = new testApp();
    app->setup();
    scene.allocate(fboSettings(1920, 1080));
  }

  void TearDown() override {
    app->exit();
    delete app;
    GlTest::TearDown();
  }

  ofPixels drawScene(float offsetX = 0, float scaleX = 1) {
    scene.begin(true);
    ofClear(0, 0, 0, 255);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_DEPTH_TEST);
    glPushMatrix();
    glTranslatef(offsetX, 0, 0);
    glScalef(scaleX, 1, 1);
    app->drawCanvasAndRibbon();
    glPopMatrix();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    scene.end();
    ofPixels pixels;
    scene.readToPixels(pixels);
    return pixels;
  }

  NoAudioInput noAudio;
  testApp* app = nullptr;
  ofFbo scene;
};

// Which of red, green and blue is strongest.
int dominant(Rgba c) { return static_cast<int>(std::max_element(c.begin(), c.begin() + 3) - c.begin()); }

TEST_F(RibbonDraw, TheNewestColumnsContinueTheSlitToTheLeftAtFivePixelsEach) {
  // Recorded columns 1900 to 1919 red (magenta in the lower half), 1880 to 1899 green,
  // 1800 to 1879 blue, the older ones white.
  app->slitFbo.begin(true);
  ofClear(0, 0, 0, 0);
  fill(0, 0, 1800, 1080, white);
  fill(1800, 0, 80, 1080, blue);
  fill(1880, 0, 20, 1080, green);
  fill(1900, 0, 20, 540, red);
  fill(1900, 540, 20, 540, magenta);
  app->slitFbo.end();
  app->canvasFbo.begin(true);
  fill(0, 0, 960, 1080, yellow);
  app->canvasFbo.end();

  ofPixels shot = drawScene();
  // Scene x = 970 - 5 x (1920 - u) shows recorded column u.
  struct Case {
    int x, y;
    Rgba expected;
  };
  const Case cases[] = {
      {970, 100, yellow}, {1919, 100, yellow}, {969, 100, red},  {969, 900, magenta}, {900, 300, red},
      {820, 300, green},  {570, 300, blue},    {200, 300, white}, {5, 300, white},
  };
  for (const Case& c : cases) EXPECT_EQ(pixelAt(shot, c.x, c.y), c.expected) << c.x << "," << c.y;
  // Column 1900 begins 100 scene pixels left of the slit, column 1880 200 pixels.
  EXPECT_EQ(dominant(pixelAt(shot, 874, 300)), 0);
  EXPECT_EQ(dominant(pixelAt(shot, 866, 300)), 1);
  EXPECT_EQ(dominant(pixelAt(shot, 774, 300)), 1);
  EXPECT_EQ(dominant(pixelAt(shot, 766, 300)), 2);

  // The draw leaves no client array on and the colour white.
  EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
  EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_RECTANGLE_ARB));
  GLfloat colour[4] = {0, 0, 0, 0};
  glGetFloatv(GL_CURRENT_COLOR, colour);
  EXPECT_EQ(colour[0] + colour[1] + colour[2] + colour[3], 4);
}

TEST_F(RibbonDraw, TheFarQuarterFadesOut) {
  app->slitFbo.begin(true);
  fill(0, 0, 1920, 1080, white);
  app->slitFbo.end();

  // A tenth of the width brings all 18184 pixels of the ribbon into view: ribbon x lands at
  // 1900 - x / 10, segment 375 at 712, segment 499 at 82.
  ofPixels shot = drawScene(1900 - 97, 0.1f);
  auto brightness = [&](int x) { return pixelAt(shot, x, 540)[0]; };
  EXPECT_EQ(brightness(1500), 255);
  EXPECT_EQ(brightness(720), 255);
  EXPECT_NEAR(brightness(411), 128, 4) << "segment 437 has alpha 0.504";
  EXPECT_LT(brightness(100), 16);
  EXPECT_EQ(brightness(60), 0) << "beyond the far end";
  for (int x = 712; x > 84; x -= 4) ASSERT_LE(brightness(x - 4), brightness(x)) << x;
}

// The stage with a note of every onset the stream hands it, on the audio thread.
class ListeningStage : public testApp {
public:
  std::atomic<float> highestOnset{0};
  std::atomic<int> buffers{0};

  // The stream calls into this part of the stage too: it stops before this part goes.
  ~ListeningStage() override { exit(); }

  void audioIn(float* input, int bufferSize, int nChannels) override {
    testApp::audioIn(input, bufferSize, nChannels);
    highestOnset.store(std::max(highestOnset.load(), onsetLevel.load()));
    ++buffers;
  }
};

// Waits for more buffers from the stream, at most 30 seconds; how long they took.
std::optional<Clock::duration> waitForBuffers(const ListeningStage& stage, int more) {
  const auto begun = Clock::now();
  const int target = stage.buffers.load() + more;
  while (stage.buffers.load() < target) {
    if (Clock::now() - begun > std::chrono::seconds(30)) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
  }
  return Clock::now() - begun;
}

// A tone played into a private PulseAudio server's sink reaches the stage through the real
// stream: the first sound lifts the onset far enough to take the ribbon to 100 and more, each
// burst lifts the ribbon above its plane and each pause lowers it below.
TEST_F(GlTest, ATonePlayedIntoTheSinkRipplesTheRibbon) {
  PulseSandbox pulse;
  ASSERT_TRUE(pulse.started) << "pulseaudio did not start";
  // The stage's sound players stay off the test's server.
  std::vector<std::pair<std::string, std::optional<std::string>>> values = {{"PULSE_SERVER", std::nullopt},
                                                                             {"ALSOFT_DRIVERS", "null"}};
  for (const auto& [name, value] : pulse.environment()) values.emplace_back(name, value);
  ScopedEnvironment env(values);

  SoundFile bursts;
  bursts.channels = 2;
  bursts.rate = 44100;
  for (int k = 0; k < 40; ++k) {
    bursts.appendTone(440, 0.25, 0.5f);
    bursts.appendTone(440, 0.25, 0.0f);
  }
  const std::string path = pulse.scratch.file("bursts.wav");
  ASSERT_TRUE(bursts.write(path));

  ofSetDataPathRoot("../Resources/data/");
  auto app = std::make_unique<ListeningStage>();
  app->setup();
  // Sound starts once the stage listens: the first burst then comes after silence.
  ASSERT_TRUE(pulse.play(path));
  // Each burst and each pause holds the ribbon up or down for a quarter of a second, forty
  // times over, so that a wave step now and then finds both; the deadline only a failure
  // reaches.
  float highest = 0, lowest = 0;
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while ((highest < 10 || lowest > -10) && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
    app->updateRibbonWave();
    for (int k = 0; k < app->ribbonSegments; ++k) {
      highest = std::max(highest, app->ribbonVerts[6 * k + 2]);
      lowest = std::min(lowest, app->ribbonVerts[6 * k + 2]);
    }
  }
  EXPECT_GT(highest, 10) << "sound lifts the ribbon";
  EXPECT_LE(highest, 150);
  EXPECT_LT(lowest, -10) << "a pause after sound lowers it";
  EXPECT_GT(lowest, -16);
  EXPECT_GT(app->highestOnset.load() * 250, 100) << "the first sound after silence";

  // The pace the stream keeps on this machine now: after exit, as long again brings no buffer.
  const std::optional<Clock::duration> pace = waitForBuffers(*app, 10);
  ASSERT_TRUE(pace) << "the stream stopped delivering";
  app->exit();
  const int atClose = app->buffers.load();
  std::this_thread::sleep_for(std::max<Clock::duration>(*pace, std::chrono::milliseconds(100)));
  EXPECT_EQ(app->buffers.load(), atClose) << "audioIn ran after exit";
}

}  // namespace
