#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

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

  // The unturned scene with draw's drawing in it, under the state the scene's fit and turn
  // set up.
  ofPixels shoot(const std::function<void()>& draw, float offsetX = 0, float scaleX = 1) {
    scene.begin(true);
    ofClear(0, 0, 0, 255);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_DEPTH_TEST);
    glPushMatrix();
    glTranslatef(offsetX, 0, 0);
    glScalef(scaleX, 1, 1);
    draw();
    glPopMatrix();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    scene.end();
    ofPixels pixels;
    scene.readToPixels(pixels);
    return pixels;
  }

  ofPixels drawScene(float offsetX = 0, float scaleX = 1) {
    return shoot([&] { app->drawCanvasAndRibbon(); }, offsetX, scaleX);
  }

  // The canvas quad and the ribbon as the stage drew them from a recording of 1920 columns in
  // picture order: the mesh's texture coordinates as they are.
  ofPixels drawSceneFrom(ofFbo& picture) {
    return shoot([&] {
      glEnable(GL_ALPHA_TEST);
      glAlphaFunc(GL_GREATER, 0.00001f);
      glPushMatrix();
      glTranslatef(app->slitWidth + app->canvasWidth, 0, 0);
      glColor4f(1, 1, 1, 1);
      app->canvasFbo.draw(0, 0, app->canvasWidth, app->sceneHeight);
      glScalef(-1, 1, 1);
      picture.getTextureReference().bind();
      glEnableClientState(GL_TEXTURE_COORD_ARRAY);
      glEnableClientState(GL_VERTEX_ARRAY);
      glEnableClientState(GL_COLOR_ARRAY);
      glTexCoordPointer(2, GL_FLOAT, 0, app->ribbonTexCoords);
      glVertexPointer(3, GL_FLOAT, 0, app->ribbonVerts);
      glColorPointer(4, GL_FLOAT, 0, app->ribbonColors);
      glDrawArrays(GL_TRIANGLE_STRIP, 0, 2 * app->ribbonSegments);
      glDisableClientState(GL_TEXTURE_COORD_ARRAY);
      glDisableClientState(GL_VERTEX_ARRAY);
      glDisableClientState(GL_COLOR_ARRAY);
      picture.getTextureReference().unbind();
      glColor4f(1, 1, 1, 1);
      glPopMatrix();
      glDisable(GL_ALPHA_TEST);
    });
  }

  void clearCanvas() {
    app->canvasFbo.begin(true);
    ofClear(0, 0, 0, 0);
    app->canvasFbo.end();
  }

  // A picture of 1920 columns in picture order (0 the oldest) laid into the recording where
  // the stage's head puts it, the newest column once more right of it.
  void record(ofFbo& picture) {
    const int head = app->slitHead;
    picture.copyTo(app->slitFbo, 0, 0, 1920, 1080, head + 1, 0);
    if (head + 1921 < 3840) picture.copyTo(app->slitFbo, 1919, 0, 1, 1080, head + 1921, 0);
  }

  // The same for a picture that paint draws.
  void record(const std::function<void()>& paint) {
    ofFbo picture;
    picture.allocate(fboSettings(1920, 1080));
    picture.begin(true);
    ofClear(0, 0, 0, 0);
    paint();
    picture.end();
    record(picture);
  }

  NoAudioInput noAudio;
  testApp* app = nullptr;
  ofFbo scene;
};

// The next of a fixed run of bytes that look random.
unsigned char nextByte(unsigned& state) {
  state = state * 1103515245u + 12345u;
  return static_cast<unsigned char>(state >> 16);
}

// The scene with the ribbon drawn from the ring against the one drawn from the picture in
// order: at most one pixel in a thousand differs, by two levels at most, and the ribbon shows
// on at least leastShown pixels.
void expectTheSameRibbon(const ofPixels& shot, const ofPixels& expected, long leastShown) {
  long differing = 0, shown = 0;
  int largest = 0;
  for (int y = 0; y < 1080; ++y) {
    for (int x = 0; x < 1920; ++x) {
      Rgba p = pixelAt(shot, x, y), q = pixelAt(expected, x, y);
      if (q != black) ++shown;
      int diff = 0;
      for (int k = 0; k < 4; ++k) diff = std::max(diff, std::abs(p[k] - q[k]));
      if (diff > 0) ++differing;
      largest = std::max(largest, diff);
    }
  }
  EXPECT_GT(shown, leastShown) << "the ribbon shows the recorded columns";
  EXPECT_LE(largest, 2) << differing << " pixels differ";
  EXPECT_LE(differing, shown / 1000) << "at most one pixel in a thousand differs";
  std::printf("%ld of %ld pixels differ, by at most %d\n", differing, shown, largest);
}

// Which of red, green and blue is strongest.
int dominant(Rgba c) { return static_cast<int>(std::max_element(c.begin(), c.begin() + 3) - c.begin()); }

TEST_F(RibbonDraw, TheNewestColumnsContinueTheSlitToTheLeftAtFivePixelsEach) {
  // Recorded columns 1900 to 1919 red (magenta in the lower half), 1880 to 1899 green,
  // 1800 to 1879 blue, the older ones white; the head where the picture's newest columns lie
  // at the ring's end and its oldest at its start.
  app->slitHead = 1910;
  record([] {
    fill(0, 0, 1800, 1080, white);
    fill(1800, 0, 80, 1080, blue);
    fill(1880, 0, 20, 1080, green);
    fill(1900, 0, 20, 540, red);
    fill(1900, 540, 20, 540, magenta);
  });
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
  record([] { fill(0, 0, 1920, 1080, white); });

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

// From the ring at heads about its end, the ribbon shows what it showed drawn from the
// recording in picture order. The picture starts at head + 1, so the texture coordinates are
// larger by that and carry fewer fractional bits: where a pixel's coordinate lies close to
// a step of the filter's weights, its weight may round one step the other way. That moves the
// filtered colour and alpha by a level each, and blending by its own alpha compounds that to
// two. On this renderer it happens at one head of 1920 (1913), in one column of the ribbon.
TEST_F(RibbonDraw, FromTheRingTheRibbonShowsWhatThePictureInOrderShowed) {
  // Every texel of its own colour and alpha, so that every weight of the filter shows.
  std::vector<unsigned char> texels(size_t(1920) * 1080 * 4);
  unsigned state = 12345;
  for (unsigned char& c : texels) c = nextByte(state);
  ofFbo picture;
  picture.allocate(fboSettings(1920, 1080));
  picture.getTextureReference().loadData(texels.data(), 1920, 1080, GL_RGBA);
  clearCanvas();
  const ofPixels expected = drawSceneFrom(picture);

  for (int head : {1913, 1918, 1919, 0, 1, 960}) {
    SCOPED_TRACE("head " + std::to_string(head));
    app->slitHead = head;
    record(picture);
    expectTheSameRibbon(drawScene(), expected, 1000000);
  }
}

// The columns the stage records as its head passes the ring's end show on the ribbon as they
// showed from the recording in picture order, the newest too, whose right neighbour the filter
// reads.
TEST_F(RibbonDraw, ColumnsRecordedAcrossTheRingsEndShowAsFromThePictureInOrder) {
  clearCanvas();
  std::vector<unsigned char> inOrder(size_t(1920) * 1080 * 4, 0);
  std::vector<unsigned char> column(1080 * 4);
  ofFbo picture;
  picture.allocate(fboSettings(1920, 1080));
  unsigned state = 777;
  app->slitHead = 1880;
  int compared = 0;
  while (app->slitHead != 2) {
    // Opaque colours, which blending keeps as they are.
    for (size_t i = 0; i < column.size(); ++i) column[i] = i % 4 == 3 ? 255 : nextByte(state);
    app->slitColumnFbo.getTextureReference().loadData(column.data(), 1, 1080, GL_RGBA);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1, 1, 1, 1);
    app->recordSlitColumn();
    for (int y = 0; y < 1080; ++y) {
      unsigned char* row = &inOrder[size_t(y) * 1920 * 4];
      std::memmove(row, row + 4, 1919 * 4);
      std::memcpy(row + 1919 * 4, &column[size_t(y) * 4], 4);
    }
    const int head = app->slitHead;
    if (head == 1918 || head == 1919 || head == 0 || head == 1) {
      SCOPED_TRACE("head " + std::to_string(head));
      picture.getTextureReference().loadData(inOrder.data(), 1920, 1080, GL_RGBA);
      expectTheSameRibbon(drawScene(), drawSceneFrom(picture), 200000);
      ++compared;
    }
  }
  EXPECT_EQ(compared, 4);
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
