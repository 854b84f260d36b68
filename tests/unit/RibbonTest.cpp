/*
 * Checks the ribbon of testApp: the mesh that setupRibbonMesh lays out, the two level followers
 * and the onset level that audioIn derives from each buffer, and how updateRibbonWave turns the
 * onset into z offsets through a 500-entry level history. The fixture builds a fresh app per test.
 * audioIn is called only by the tests, and the frames helper stores an onset directly and then
 * steps the wave. The expected values fit an onset of (vv2 - vv) / vv and a z of 250 times the
 * onset, clamped to ±150 and ramped near segment 0.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "NoAudioInput.h"
#include "testApp.h"

// The stage's level followers, file-level in its source.
extern float vv;
extern float vv2;

namespace {

// A stage with the ribbon and the audio input set up, and no audio device: audioIn runs
// only when a test calls it.
class Ribbon : public testing::Test {
protected:
  void SetUp() override {
    // These globals outlive each app, so they are reset to keep one test's levels from leaking
    // into the next.
    vv = 0;
    vv2 = 0;
    app = new testApp();
    app->sceneWidth = 1920;
    app->sceneHeight = 1080;
    app->canvasWidth = 960;
    app->slitWidth = 10;
    app->setupRibbonMesh();
    // Everything setupAudioInput prints is kept in log for the test that counts its lines.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    app->setupAudioInput();
    log = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  }
  void TearDown() override {
    app->exit();
    delete app;
  }

  // One buffer of frames with the same left and right sample.
  void feed(float left, float right, int frames = 512) {
    buffer.assign(2 * frames, 0);
    for (int i = 0; i < frames; ++i) {
      buffer[2 * i] = left;
      buffer[2 * i + 1] = right;
    }
    app->audioIn(buffer.data(), frames, 2);
  }

  float onset() const { return app->onsetLevel.load(); }
  // Each segment holds two vertices of three floats, so z sits at 6 * segment + 3 * vertex + 2;
  // segment 2, vertex 1 gives 17.
  float z(int segment, int vertex = 0) const { return app->ribbonVerts[6 * segment + 3 * vertex + 2]; }

  // The same onset for n frames.
  void frames(float level, int n) {
    app->onsetLevel.store(level);
    for (int k = 0; k < n; ++k) app->updateRibbonWave();
  }

  NoAudioInput noAudio;
  testApp* app = nullptr;
  std::string log;
  std::vector<float> buffer;
};

TEST_F(Ribbon, MeshSampleValues) {
  struct Case {
    int segment;
    float x, u, alpha;
  };
  // The u column falls by 3.84 per segment (1920 - 3.84 * 50 = 1728), and alpha stays 1 up to
  // segment 375, then falls as (500 - segment) / 125, giving 0.992 at 376 and 0.008 at 499.
  const Case cases[] = {
      {0, 0, 1920, 1},          {1, 19.2f, 1916.16f, 1},       {50, 960, 1728, 1},
      {51, 981.158f, 1724.16f, 1}, {100, 2112, 1536, 1},        {375, 11880, 480, 1},
      {376, 11926.117f, 476.16f, 0.992f}, {499, 18184.357f, 3.84f, 0.008f},
  };
  ASSERT_EQ(app->ribbonSegments, 500);
  for (const Case& c : cases) {
    const float* v = app->ribbonVerts + 6 * c.segment;
    const float* t = app->ribbonTexCoords + 4 * c.segment;
    const float* col = app->ribbonColors + 8 * c.segment;
    EXPECT_NEAR(v[0], c.x, 0.002f) << c.segment;
    // Both vertices of a segment share x, run from y 0 to the scene height of 1080, and start flat
    // at z 0.
    EXPECT_EQ(v[3], v[0]) << c.segment;
    EXPECT_EQ(v[1], 0) << c.segment;
    EXPECT_EQ(v[4], 1080) << c.segment;
    EXPECT_EQ(v[2], 0) << c.segment;
    EXPECT_EQ(v[5], 0) << c.segment;
    EXPECT_NEAR(t[0], c.u, 0.001f) << c.segment;
    EXPECT_EQ(t[2], t[0]) << c.segment;
    EXPECT_EQ(t[1], 0) << c.segment;
    EXPECT_EQ(t[3], 1080) << c.segment;
    for (int vertex = 0; vertex < 2; ++vertex) {
      EXPECT_EQ(col[4 * vertex], 1);
      EXPECT_EQ(col[4 * vertex + 1], 1);
      EXPECT_EQ(col[4 * vertex + 2], 1);
      EXPECT_NEAR(col[4 * vertex + 3], c.alpha, 1e-5f) << c.segment;
    }
  }
}

TEST_F(Ribbon, WithoutAudioInputOneLineAndTheRibbonStaysFlat) {
  std::istringstream lines(log);
  std::vector<std::string> logged;
  for (std::string line; std::getline(lines, line);) logged.push_back(line);
  ASSERT_EQ(logged.size(), 1u) << log;
  EXPECT_EQ(logged[0].rfind("[ofSoundStream:error] no audio input", 0), 0u) << logged[0];

  // With no audio callbacks, 600 updates must leave the onset at 0 and every segment flat.
  for (int k = 0; k < 600; ++k) app->updateRibbonWave();
  EXPECT_EQ(onset(), 0);
  for (int k = 0; k < 500; ++k) ASSERT_EQ(z(k), 0) << k;
}

TEST_F(Ribbon, FirstBuffersAfterStartGiveAFiniteOnset) {
  feed(0, 0);
  EXPECT_EQ(onset(), 0) << "silence before any sound: no onset rather than 0 / 0";
  feed(0, 0);
  EXPECT_EQ(onset(), 0);
  // The first sound: vv2 = 0.07 rms and vv = 0.01 rms.
  feed(0.4f, 0.4f);
  // The 0.4 samples are halved to 0.2 rms: vv = 0.01 * 0.2 and vv2 = 0.07 * 0.2, so the onset is
  // (0.014 - 0.002) / 0.002 = 6.
  EXPECT_NEAR(vv, 0.002f, 1e-7f);
  EXPECT_NEAR(vv2, 0.014f, 1e-7f);
  EXPECT_NEAR(onset(), 6, 1e-4f);
}

TEST_F(Ribbon, LevelAndOnsetOfOneBuffer) {
  vv = 0.1f;
  // Left 0.8 and right 0.4 scale to 0.4 and 0.2: rms = sqrt((0.16 + 0.04) / 2).
  feed(0.8f, 0.4f);
  const double rms = std::sqrt(0.1);
  const double d = rms - 0.1;
  // vv2 was left at 0, yet it is expected to step from vv's old value of 0.1, not from its own.
  EXPECT_NEAR(vv2, 0.1 + 0.07 * d, 1e-6);
  EXPECT_NEAR(vv, 0.1 + 0.01 * d, 1e-6);
  EXPECT_NEAR(onset(), 0.06 * d / (0.1 + 0.01 * d), 1e-5);
  // leftIn and rightIn hold the halved samples, not the raw ones.
  EXPECT_FLOAT_EQ(app->leftIn[0], 0.4f);
  EXPECT_FLOAT_EQ(app->rightIn[511], 0.2f);
}

TEST_F(Ribbon, ABufferLongerThan512FramesIsMeasuredWholeAndItsFirst512FramesKept) {
  std::vector<float> samples(2 * 1024);
  for (int i = 0; i < 1024; ++i) {
    samples[2 * i] = i < 512 ? 0.2f : 1.0f;
    samples[2 * i + 1] = i < 512 ? -0.2f : -1.0f;
  }
  app->audioIn(samples.data(), 1024, 2);
  // Half the frames at 0.1, half at 0.5 (after scaling), both channels.
  const float rms = std::sqrt((0.01f + 0.25f) / 2);
  // The rms covers all 1024 frames, while leftIn keeps only the first 512, whose last frame is
  // still 0.1.
  EXPECT_NEAR(vv, 0.01f * rms, 1e-6f);
  EXPECT_FLOAT_EQ(app->leftIn[511], 0.1f);
  EXPECT_FLOAT_EQ(app->rightIn[511], -0.1f);
}

TEST_F(Ribbon, BuffersThatCannotBeMeasuredLeaveTheLevelsAlone) {
  feed(0.4f, 0.4f);
  const float slow = vv, fast = vv2, lastOnset = onset();
  feed(NAN, 0.4f);
  feed(INFINITY, 0);
  // Zero frames and then a single channel reuse the last buffer; like the NaN and infinite
  // buffers, both must leave the levels and onset untouched.
  app->audioIn(buffer.data(), 0, 2);
  app->audioIn(buffer.data(), 512, 1);
  EXPECT_EQ(vv, slow);
  EXPECT_EQ(vv2, fast);
  EXPECT_EQ(onset(), lastOnset);
}

TEST_F(Ribbon, ASteadyLevelDrivesTheOnsetTowardZero) {
  feed(0.4f, 0.4f);
  float previous = onset();
  for (int k = 0; k < 1000; ++k) {
    feed(0.4f, 0.4f);
    // Under a steady level the onset must shrink every buffer yet stay above zero, while vv
    // settles at the scaled rms of 0.2.
    ASSERT_LE(onset(), previous) << k;
    ASSERT_GT(onset(), 0) << k;
    previous = onset();
  }
  EXPECT_LT(onset(), 0.001f);
  EXPECT_NEAR(vv, 0.2f, 0.001f);
}

TEST_F(Ribbon, SilenceAfterSoundSettlesBelowThePlane) {
  for (int k = 0; k < 300; ++k) feed(0.4f, 0.4f);
  for (int k = 0; k < 20; ++k) {
    const float old = vv;
    feed(0, 0);
    ASSERT_NEAR(vv2, 0.93f * old, 1e-6f);
    ASSERT_NEAR(vv, 0.99f * old, 1e-6f);
    // In silence, vv2 becomes 0.93 of the old vv and vv 0.99 of it, so the onset holds at (0.93 -
    // 0.99) / 0.99, about -0.0606.
    ASSERT_NEAR(onset(), -0.06f / 0.99f, 1e-5f);
  }
  frames(onset(), 500);
  // That onset times 250 gives about -15.15 from segment 6 on, while segment 0 is held at 0 by the
  // ramp.
  for (int k = 6; k < 500; ++k) ASSERT_NEAR(z(k), -15.1515f, 0.001f) << k;
  EXPECT_EQ(z(0), 0);
}

TEST_F(Ribbon, OnsetIsScaledBy250AndClamped) {
  struct Case {
    float onset, v;
  };
  // z is the onset times 250, clamped to ±150: 0.2 gives 50, while 0.61 and 6 both stop at 150 and
  // -0.7 at -150.
  const Case cases[] = {{0.2f, 50},  {-0.2f, -50},   {0.6f, 150},  {0.61f, 150},
                        {6, 150},    {-0.7f, -150},  {-0.0606f, -15.15f}, {0, 0}};
  for (const Case& c : cases) {
    frames(c.onset, 500);
    for (int k : {6, 100, 499}) {
      EXPECT_NEAR(z(k, 0), c.v, 1e-3f) << c.onset << " segment " << k;
      EXPECT_EQ(z(k, 1), z(k, 0));
    }
  }
}

TEST_F(Ribbon, TheRampNearTheSlit) {
  // Segments 0 to 5 scale the offset up in steps of 0.192 from 0.092; segments 6 and on take it
  // whole, so 0.4 * 250 = 100 times these factors.
  const float factors[] = {0, 0.092f, 0.284f, 0.476f, 0.668f, 0.86f, 1, 1};
  frames(0.4f, 500);
  for (int k = 0; k < 8; ++k) {
    EXPECT_NEAR(z(k, 0), 100 * factors[k], 1e-3f) << "segment " << k;
    EXPECT_EQ(z(k, 1), z(k, 0));
  }
}

TEST_F(Ribbon, AValueTravelsOneSegmentPerFrameAndLeavesAfter500) {
  frames(0, 3);
  frames(0.4f, 1);  // frame n
  for (int k = 1; k < 500; ++k) {
    frames(0, 1);  // frame n + k
    // A single loud frame appears at segment k after k more frames; segments below 6 are skipped
    // because the ramp scales them down.
    for (int s = 6; s < 500; ++s) ASSERT_NEAR(z(s), s == k ? 100 : 0, 1e-4f) << "frame n+" << k << " segment " << s;
  }
  frames(0, 1);
  for (int s = 0; s < 500; ++s) ASSERT_EQ(z(s), 0) << s;
}

TEST_F(Ribbon, TheHistoryWrapsAt499) {
  for (int i = 0; i < 500; ++i) app->levelHistory[i] = 0.001f * i;
  app->levelHistoryPos = 499;
  frames(0.5f, 1);
  EXPECT_EQ(app->levelHistory[499], 0.5f);
  EXPECT_EQ(app->levelHistoryPos, 0);
  // Writing at 499 wraps the position to 0, and segment k then shows entry 499 - k, so segment 10
  // expects 250 * 0.489.
  for (int k = 6; k < 499; ++k) ASSERT_NEAR(z(k), 250 * 0.001f * (499 - k), 1e-3f) << k;
  EXPECT_EQ(z(499), 0) << "segment 499 holds entry 0";

  frames(0.3f, 1);
  EXPECT_EQ(app->levelHistory[0], 0.3f);
  EXPECT_EQ(app->levelHistoryPos, 1);
  // Writing at 0 moves the newest entry to segment 0, and last frame's 0.5 now lands on segment 1:
  // 0.5 * 250 * 0.092.
  EXPECT_NEAR(z(1), 0.092f * 125, 1e-3f) << "last frame's entry 499 has moved on to segment 1";
}

}  // namespace
