#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "ChildProcess.h"
#include "TempDir.h"
#include "SoundFile.h"
#include "ToneRun.h"
#include "WaveCapture.h"
#include "ofSoundPlayer.h"
#include "ofUtils.h"

// Every case plays in a forked child: OpenAL Soft reads its driver settings once per process.
// The wave driver writes what is mixed into a WAV file in real time. The child waits on that
// file's time line, the device's own, rather than on the wall clock, and the parent reads
// back what was played once the child has shut the device down.

namespace {

constexpr int kRate = 44100;

std::string writeTone(const TempDir& scratch, const std::string& name,
                      const std::vector<std::pair<double, double>>& parts, int channels = 1) {
  SoundFile file;
  file.channels = channels;
  file.rate = kRate;
  for (const auto& [freq, seconds] : parts) file.appendTone(freq, seconds, 0.5f);
  const std::string path = scratch.file(name);
  EXPECT_TRUE(file.write(path));
  return path;
}

void expectPassed(const ChildResult& child) {
  EXPECT_TRUE(child.finished) << child.output;
  EXPECT_EQ(child.exitCode, 0) << child.output;
}

const std::string kLoadError = "[error] ofFmodSoundPlayer: Could not load sound file ";

}  // namespace

TEST(SoundPlayer, PlaysAToneIntoTheOutputAndStopSilencesIt) {
  WaveCapture wave;
  // Long enough that the stop comes well before its end, however late a loaded machine
  // lets the child make it.
  const double toneSeconds = 10;
  const std::string tone = writeTone(wave.scratch, "tone.wav", {{440, toneSeconds}});
  const std::string played = wave.scratch.file("played");
  expectPassed(runInChild(wave.environment(), [&] {
    ofSoundPlayer player;
    ASSERT_TRUE(player.loadSound(tone));
    player.setLoop(false);
    EXPECT_FALSE(player.getIsPlaying());
    const double start = wave.secondsWritten();
    player.play();
    EXPECT_TRUE(player.getIsPlaying());
    ASSERT_TRUE(wave.waitUntilWritten(start, 0.4));
    player.stop();
    // How long it played on the device's time line.
    const double stopped = wave.secondsWritten();
    std::ofstream(played) << stopped - start;
    EXPECT_FALSE(player.getIsPlaying());
    ASSERT_TRUE(wave.waitUntilWritten(stopped, 0.4));
    ofSoundShutdown();
  }));

  SoundFile out = wave.output();
  ASSERT_GT(out.frames(), 0u);
  double seconds = 0;
  std::ifstream(played) >> seconds;
  ASSERT_GE(seconds, 0.4);
  ASSERT_LT(seconds, toneSeconds - 0.4) << "stopped well before the tone's end";
  std::vector<ToneRun> runs = toneRuns(out, {440, 880});
  ASSERT_EQ(runs.size(), 2u) << describe(runs);
  EXPECT_EQ(runs[0].freq, 440);
  // The output is mixed on a thread of its own, ahead of the file by at most a few of its
  // steps: the tone heard ends within those of the stop.
  EXPECT_GT(runs[0].seconds, 0.1) << describe(runs);
  EXPECT_LT(runs[0].seconds, seconds + 0.15) << describe(runs);
  EXPECT_EQ(runs[1].freq, 0);
  EXPECT_GT(runs[1].seconds, 0.25) << describe(runs);
  size_t start = 0;
  while (start < out.frames() && out.peak(start, 1) < 0.01f) ++start;
  const size_t middle = start + static_cast<size_t>(0.03 * kRate);
  EXPECT_GT(out.toneAmplitude(0, middle, kRate / 20, 440), 0.2);
  EXPECT_GT(out.toneAmplitude(1, middle, kRate / 20, 440), 0.2);
}

TEST(SoundPlayer, PlayRestartsFromTheStartAndSetPositionMovesAPlayingSound) {
  WaveCapture wave;
  // 440 Hz for the first 0.4 s, then 880 Hz: which part plays shows where the sound is.
  // Each step waits on the device's time line.
  const std::string tone = writeTone(wave.scratch, "tone.wav", {{440, 0.4}, {880, 1.6}});
  expectPassed(runInChild(wave.environment(), [&] {
    ofSoundPlayer player;
    ASSERT_TRUE(player.loadSound(tone));
    player.setPosition(0.5f);  // not playing: no effect on the next play
    player.play();
    ASSERT_TRUE(wave.waitUntilWritten(wave.secondsWritten(), 0.8));
    player.play();
    EXPECT_TRUE(player.getIsPlaying());
    ASSERT_TRUE(wave.waitUntilWritten(wave.secondsWritten(), 0.3));
    player.setPosition(0.5f);
    ASSERT_TRUE(wave.waitUntilWritten(wave.secondsWritten(), 0.4));
    player.stop();
    player.setPosition(0.0f);
    EXPECT_FALSE(player.getIsPlaying());
    ASSERT_TRUE(wave.waitUntilWritten(wave.secondsWritten(), 0.2));
    ofSoundShutdown();
  }));

  std::vector<ToneRun> runs = toneRuns(wave.output(), {440, 880});
  ASSERT_EQ(runs.size(), 5u) << describe(runs);
  const int expected[] = {440, 880, 440, 880, 0};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(runs[i].freq, expected[i]) << describe(runs);
  EXPECT_NEAR(runs[0].seconds, 0.4, 0.1) << describe(runs);
}

TEST(SoundPlayer, LoopFlagDecidesWhetherTheSoundEnds) {
  for (bool loop : {false, true}) {
    WaveCapture wave;
    const std::string tone = writeTone(wave.scratch, "tone.wav", {{440, 0.25}});
    expectPassed(runInChild(wave.environment(), [&] {
      ofSoundPlayer player;
      ASSERT_TRUE(player.loadSound(tone));
      player.setLoop(loop);
      player.play();
      ASSERT_TRUE(wave.waitUntilWritten(wave.secondsWritten(), 0.7));
      EXPECT_EQ(player.getIsPlaying(), loop);
      player.stop();
      ASSERT_TRUE(wave.waitUntilWritten(wave.secondsWritten(), 0.1));
      ofSoundShutdown();
    }));
    std::vector<ToneRun> runs = toneRuns(wave.output(), {440, 880});
    ASSERT_FALSE(runs.empty()) << "loop " << loop;
    EXPECT_EQ(runs[0].freq, 440);
    if (loop) {
      EXPECT_GT(runs[0].seconds, 0.6) << describe(runs);
    } else {
      EXPECT_NEAR(runs[0].seconds, 0.25, 0.06) << describe(runs);
    }
  }
}

TEST(SoundPlayer, ChannelsOfTheFileReachTheOutput) {
  struct Case {
    int channels;
    // Which tone each output side must carry (true) or lack (false): L440, L880, R440, R880.
    bool heard[4];
  };
  // Mono plays on both sides, stereo keeps its sides, more channels are mixed down to one.
  const Case cases[] = {
      {1, {true, false, true, false}},
      {2, {true, false, false, true}},
      {4, {true, true, true, true}},
  };
  for (const Case& c : cases) {
    WaveCapture wave;
    // 440 Hz on the first channel, 880 Hz on the second (if any), the rest silent.
    SoundFile file;
    file.channels = c.channels;
    file.rate = kRate;
    file.samples.assign(static_cast<size_t>(kRate / 2) * c.channels, 0.0f);
    for (size_t i = 0; i < file.frames(); ++i) {
      const double t = double(i) / kRate;
      file.samples[i * c.channels] = 0.8f * float(std::sin(2 * M_PI * 440 * t));
      if (c.channels > 1) file.samples[i * c.channels + 1] = 0.8f * float(std::sin(2 * M_PI * 880 * t));
    }
    const std::string path = wave.scratch.file("tone.wav");
    ASSERT_TRUE(file.write(path));
    expectPassed(runInChild(wave.environment(), [&] {
      ofSoundPlayer player;
      ASSERT_TRUE(player.loadSound(path));
      player.play();
      ASSERT_TRUE(wave.waitUntilWritten(wave.secondsWritten(), 0.6));
      ofSoundShutdown();
    }));

    SoundFile out = wave.output();
    ASSERT_EQ(out.channels, 2);
    size_t start = 0;
    while (start < out.frames() && out.peak(start, 1) < 0.01f) ++start;
    const size_t from = start + kRate / 20, count = kRate / 5;
    const double measured[4] = {out.toneAmplitude(0, from, count, 440), out.toneAmplitude(0, from, count, 880),
                                out.toneAmplitude(1, from, count, 440), out.toneAmplitude(1, from, count, 880)};
    for (int k = 0; k < 4; ++k) {
      if (c.heard[k]) {
        EXPECT_GT(measured[k], 0.1) << c.channels << " channels, measure " << k;
      } else {
        EXPECT_LT(measured[k], 0.01) << c.channels << " channels, measure " << k;
      }
    }
  }
}

TEST(SoundPlayer, UnreadableFileLogsTheErrorAndLeavesThePlayerSilent) {
  struct Case {
    const char* name;
    std::string content;  // written under the data root unless missing
    bool missing;
    bool loadGoodFirst;   // a working sound loaded before must not keep playing
  };
  const std::string riffHeaderOnly = std::string("RIFF\x24\0\0\0WAVEfmt ", 16) +
                                     std::string("\x10\0\0\0\x01\0\x01\0\x44\xac\0\0\x88\x58\x01\0\x02\0\x10\0", 20) +
                                     std::string("data\0\0\0\0", 8);
  const Case cases[] = {
      {"asset/se/missing.wav", "", true, false},
      {"asset/se/corrupt.wav", "this is not a sound file at all, only text", false, false},
      {"asset/se/empty.wav", "", false, false},
      {"asset/se/noframes.wav", riffHeaderOnly, false, false},
      {"asset/se/corrupt.wav", "garbage", false, true},
  };
  for (const Case& c : cases) {
    WaveCapture wave;
    const std::string root = wave.scratch.file("data") + "/";
    std::filesystem::create_directories(root + "asset/se");
    if (!c.missing) std::ofstream(root + c.name, std::ios::binary) << c.content;
    const std::string good = writeTone(wave.scratch, "good.wav", {{440, 3.0}});
    const std::string played = wave.scratch.file("played");
    expectPassed(runInChild(wave.environment(), [&] {
      ofSetDataPathRoot(root);
      ofSoundPlayer player;
      if (c.loadGoodFirst) {
        ASSERT_TRUE(player.loadSound(good));
        player.play();
      }
      testing::internal::CaptureStderr();
      EXPECT_FALSE(player.loadSound(c.name));
      EXPECT_EQ(testing::internal::GetCapturedStderr(), kLoadError + root + c.name + "\n");
      const double stopped = wave.secondsWritten();
      player.setLoop(true);
      player.play();
      player.setPosition(0.5f);
      EXPECT_FALSE(player.getIsPlaying());
      player.stop();
      // A sound still playing would go on into the file; without a sound that decoded, no
      // device was opened and there is no file to wait on.
      if (c.loadGoodFirst) {
        std::ofstream(played) << stopped;
        ASSERT_TRUE(wave.waitUntilWritten(stopped, 0.5));
      }
      ofSoundShutdown();
    }));
    SoundFile out = wave.output();
    if (c.loadGoodFirst) {
      ASSERT_GT(out.frames(), 0u);
      double seconds = 0;
      std::ifstream(played) >> seconds;
      // The tone stopped at the failed load: heard at most up to it on the device's time line
      // (which starts when the device opens), and for a few of the mixer's steps more.
      size_t loud = 0;
      for (size_t at = 0; at + kRate / 100 <= out.frames(); at += kRate / 100) loud += out.peak(at, kRate / 100) > 0.01f;
      EXPECT_LT(loud, static_cast<size_t>(seconds * 100) + 10) << c.name << ": hundredths of a second with sound";
    } else {
      // The device is only opened for a sound that decoded.
      EXPECT_FALSE(std::filesystem::exists(wave.outputPath())) << c.name;
    }
  }
}

TEST(SoundPlayer, WithoutAnAudioDeviceEveryCallIsHarmlessAndTheLogSaysSoOnce) {
  TempDir scratch;
  const std::string tone = writeTone(scratch, "tone.wav", {{440, 0.5}});
  ChildResult child = runInChild({{"ALSOFT_DRIVERS", "lumivane-no-such-driver"}}, [&] {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    {
      ofSoundPlayer first, second;
      EXPECT_FALSE(first.loadSound(tone));
      EXPECT_FALSE(second.loadSound(tone));
      for (ofSoundPlayer* p : {&first, &second}) {
        p->setLoop(true);
        p->play();
        p->setPosition(0.3f);
        EXPECT_FALSE(p->getIsPlaying());
        p->stop();
      }
      ofSoundShutdown();
    }
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "[ofSoundPlayer:warning] no audio device could be opened; sounds stay silent\n");
    EXPECT_EQ(err.find("[error]"), std::string::npos) << err;
  });
  expectPassed(child);
}

TEST(SoundPlayer, ShutdownReleasesLivePlayersAndALaterLoadOpensTheDeviceAgain) {
  WaveCapture wave;
  const std::string low = writeTone(wave.scratch, "low.wav", {{440, 1.0}});
  // Long enough to play on however late a loaded machine lets the child ask.
  const std::string high = writeTone(wave.scratch, "high.wav", {{880, 10.0}});
  expectPassed(runInChild(wave.environment(), [&] {
    // Like the app object: owns players and is deleted after the exit hook.
    auto* owner = new ofSoundPlayer[2];
    ASSERT_TRUE(owner[0].loadSound(low));
    ASSERT_TRUE(owner[1].loadSound(low));
    owner[0].play();
    ASSERT_TRUE(wave.waitUntilWritten(wave.secondsWritten(), 0.1));
    ofSoundShutdown();
    EXPECT_FALSE(owner[0].getIsPlaying());
    owner[0].play();
    owner[0].setPosition(0.5f);
    EXPECT_FALSE(owner[0].getIsPlaying());
    owner[1].stop();
    ofSoundShutdown();
    delete[] owner;

    ofSoundPlayer later;
    ASSERT_TRUE(later.loadSound(high));
    later.play();
    ASSERT_TRUE(wave.waitUntilWritten(wave.secondsWritten(), 0.3));
    EXPECT_TRUE(later.getIsPlaying());
    ofSoundShutdown();
  }));
  // The reopened device wrote the file anew: only the later sound is in it.
  std::vector<ToneRun> runs = toneRuns(wave.output(), {440, 880});
  ASSERT_FALSE(runs.empty());
  EXPECT_EQ(runs[0].freq, 880) << describe(runs);
}
