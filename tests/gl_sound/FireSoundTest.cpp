#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "ChildProcess.h"
#include "GlContext.h"
#include "ImageFixtures.h"
#include "SoundFile.h"
#include "ToneRun.h"
#include "WaveCapture.h"
#include "testApp.h"

// The stage runs in a forked child with OpenAL Soft's wave writer, so the parent reads back
// what the stage played. These tests have an executable of their own: the parent must not
// hold an X connection or a GL context when it forks, and the child makes its own.

namespace {
namespace fs = std::filesystem;

constexpr int kRate = 44100;

// The program's data folder, with a fire sound whose two parts tell where it plays from:
// 440 Hz for 0.3 s, then 880 Hz for 5 s, longer than any crossing here lasts.
std::string dataRootWithMarkedFire(const TempDir& scratch) {
  ofSetDataPathRoot("../Resources/data/");
  const fs::path real = fs::absolute(ofToDataPath(""));
  const fs::path root = scratch.file("data");
  for (const auto& entry : fs::recursive_directory_iterator(real)) {
    const fs::path target = root / fs::relative(entry.path(), real);
    if (entry.is_directory()) {
      fs::create_directories(target);
    } else {
      fs::create_symlink(entry.path(), target);
    }
  }
  const fs::path fire = root / "asset/se/fire.wav";
  fs::remove(fire);
  SoundFile sound;
  sound.channels = 1;
  sound.rate = kRate;
  sound.appendTone(440, 0.3, 0.5f);
  sound.appendTone(880, 5.0, 0.5f);
  EXPECT_TRUE(sound.write(fire.string()));
  return root.string() + "/";
}

// How much sound the device has mixed, in seconds: the wave writer adds to its file as it
// mixes. The WAV header's byte rate sits at offset 28; 0 until the header is written.
double mixedSeconds(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  unsigned char rate[4] = {0, 0, 0, 0};
  if (!file.seekg(28) || !file.read(reinterpret_cast<char*>(rate), 4)) return 0;
  const double bytesPerSecond = rate[0] | rate[1] << 8 | rate[2] << 16 | rate[3] << 24;
  file.seekg(0, std::ios::end);
  return bytesPerSecond > 0 ? static_cast<double>(file.tellg()) / bytesPerSecond : 0;
}

// Updates the stage about every 16 ms, with the plate list given, until the device has mixed
// the given seconds of sound more: the mixer runs on a thread of its own, which a busy
// machine holds back, and what it has not mixed is not heard. The deadline only a failure
// reaches. False when it passed.
bool runFramesWhileMixing(testApp& app, const std::vector<ImageSet>& plates, const std::string& wave, double seconds) {
  const double until = mixedSeconds(wave) + seconds;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (mixedSeconds(wave) < until) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    app.plates = plates;
    app.update();
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
  return true;
}

}  // namespace

TEST(FireSound, CrossedRowsStartItAndTheFirstFrameWithoutStopsIt) {
  WaveCapture wave;
  const std::string root = dataRootWithMarkedFire(wave.scratch);
  TempDir pictures;
  const std::string red = pictures.file("red.png");
  writeRaw(makeBitmap(200, 100, 24, [](int, int) { return std::array<int, 4>{255, 0, 0, 255}; }), FIF_PNG, red);

  // How much sound the device mixed during each crossing, from before the update that starts
  // the sound to after the one that stops it.
  const std::string timings = wave.scratch.file("timings");
  const std::string wavePath = wave.outputPath();
  ChildResult child = runInChild(wave.environment(), [&] {
    const std::string failure = GlContext::ensure();
    ASSERT_TRUE(failure.empty()) << failure;
    ofSetDataPathRoot(root);
    testApp* app = new testApp();
    app->setup();
    ImageSet crossing;
    crossing.plate.setup(red, ofVec2f(0, 500), 0, 672, 20);
    ASSERT_TRUE(crossing.plate.meshReady);
    const std::vector<ImageSet> none;
    const std::vector<ImageSet> across = {crossing};

    ASSERT_TRUE(runFramesWhileMixing(*app, none, wavePath, 0.2));
    EXPECT_FALSE(app->fireSound.getIsPlaying());
    double begun = mixedSeconds(wavePath);
    app->plates = across;
    app->update();
    EXPECT_TRUE(app->fireSound.getIsPlaying()) << "the first crossed frame starts the sound";
    ASSERT_TRUE(runFramesWhileMixing(*app, across, wavePath, 0.6));
    app->plates.clear();
    app->update();
    const double first = mixedSeconds(wavePath) - begun;
    EXPECT_FALSE(app->fireSound.getIsPlaying()) << "the first frame without crossed rows stops it";
    ASSERT_TRUE(runFramesWhileMixing(*app, none, wavePath, 0.4));
    // A short crossing of a few frames: a single frame can start and stop the source within
    // one mixing period, and then nothing of it is ever heard.
    begun = mixedSeconds(wavePath);
    app->plates = across;
    app->update();
    ASSERT_TRUE(runFramesWhileMixing(*app, across, wavePath, 0.1));
    app->plates.clear();
    app->update();
    const double second = mixedSeconds(wavePath) - begun;
    ASSERT_TRUE(runFramesWhileMixing(*app, none, wavePath, 0.3));
    ofSoundShutdown();
    delete app;
    std::ofstream(timings) << first << " " << second;
  }, 60);
  ASSERT_TRUE(child.finished) << child.output;
  ASSERT_EQ(child.exitCode, 0) << child.output;
  double first = 0, second = 0;
  std::ifstream(timings) >> first >> second;
  ASSERT_LT(first, 5) << "the first crossing ended before the sound's own end";

  SoundFile out = wave.output();
  ASSERT_GT(out.frames(), 0u) << "nothing was captured";
  const std::vector<ToneRun> runs = toneRuns(out, {440, 880});
  // 440 and 880 Hz while the rows stay crossed, silence, then the next crossing from the
  // start: its 440 Hz part, and 880 Hz as well if that crossing outlasted it.
  ASSERT_TRUE(runs.size() == 5 || runs.size() == 6) << describe(runs);
  const bool past440 = runs.size() == 6;
  if (past440) {
    EXPECT_GT(second, 0.28) << "880 Hz only after a crossing longer than the 440 Hz part: " << describe(runs);
  }
  const std::vector<int> freqs = past440 ? std::vector<int>{440, 880, 0, 440, 880, 0} : std::vector<int>{440, 880, 0, 440, 0};
  for (size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i].freq, freqs[i]) << describe(runs);
  EXPECT_NEAR(runs[0].seconds, 0.3, 0.06) << "played from its start: " << describe(runs);
  // What is still unmixed when the stop comes is never heard, so only upper bounds hold for
  // how long it played: the sound mixed during the crossing, and a mixing period or two.
  EXPECT_LT(runs[0].seconds + runs[1].seconds, first + 0.15) << "stopped: " << describe(runs);
  EXPECT_GT(runs[2].seconds, 0.35) << "stopped: " << describe(runs);
  if (!past440) {
    EXPECT_LT(runs[3].seconds, second + 0.1) << "stopped by the frame without: " << describe(runs);
  }
}
