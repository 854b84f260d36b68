#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "PulseSandbox.h"
#include "ScopedEnvironment.h"
#include "TempDir.h"
#include "SoundFile.h"
#include "ofSoundStream.h"

namespace {

// Overrides the short form only, as the app does; the stream calls the full form.
struct Recorder : ofBaseSoundInput {
  std::atomic<int> calls{0};
  std::atomic<int> wrongShape{0};
  // The loudest buffer of each side so far: a starved player may leave gaps of silence in
  // some buffers, never more than the tone in any.
  std::atomic<float> leftLevel{0.0f};
  std::atomic<float> rightLevel{0.0f};

  void audioIn(float* input, int bufferSize, int nChannels) override {
    if (bufferSize != 512 || nChannels != 2) {
      ++wrongShape;
    } else {
      float left = 0.0f, right = 0.0f;
      for (int i = 0; i < bufferSize; ++i) {
        left += input[2 * i] * input[2 * i];
        right += input[2 * i + 1] * input[2 * i + 1];
      }
      rightLevel.store(std::max(rightLevel.load(), std::sqrt(right / bufferSize)));
      leftLevel.store(std::max(leftLevel.load(), std::sqrt(left / bufferSize)));
    }
    ++calls;
  }
};

std::vector<std::pair<std::string, std::optional<std::string>>> clientEnvironment(
    const std::vector<std::pair<std::string, std::string>>& values) {
  std::vector<std::pair<std::string, std::optional<std::string>>> out = {{"PULSE_SERVER", std::nullopt}};
  for (const auto& [name, value] : values) out.emplace_back(name, value);
  return out;
}

int kitLogLines(const std::string& text, std::string* first) {
  std::istringstream lines(text);
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    if (line.rfind("[", 0) != 0) continue;
    if (count++ == 0) *first = line;
  }
  return count;
}

}  // namespace

TEST(SoundStream, ToneInTheSinkArrivesAsStereoBuffersOf512Frames) {
  PulseSandbox pulse;
  ASSERT_TRUE(pulse.started) << "pulseaudio did not start";
  ScopedEnvironment env(clientEnvironment(pulse.environment()));

  // Left channel only: shows that the buffer is interleaved left, right.
  SoundFile tone;
  tone.channels = 2;
  tone.rate = 44100;
  tone.appendTone(440, 20.0, 0.5f, 0);
  const std::string path = pulse.scratch.file("tone.wav");
  ASSERT_TRUE(tone.write(path));
  ASSERT_TRUE(pulse.play(path));

  Recorder recorder;
  ofSoundStream stream;
  ASSERT_TRUE(stream.setup(&recorder, 0, 2, 44100, 512, 4));
  // A fresh server takes a moment before the first recorded data arrives; the deadline is only
  // reached by a failure, even on a loaded machine under the sanitizers.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (recorder.leftLevel.load() < 0.33f && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  stream.close();
  const int callsAtClose = recorder.calls.load();
  // The server goes on recording for a second stream: once it has had a few buffers, the
  // closed stream would have had its share too had it kept running.
  Recorder witness;
  ofSoundStream witnessStream;
  ASSERT_TRUE(witnessStream.setup(&witness, 0, 2, 44100, 512, 4));
  const auto witnessDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (witness.calls.load() < 8 && std::chrono::steady_clock::now() < witnessDeadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  witnessStream.close();
  ASSERT_GE(witness.calls.load(), 8) << "the server stopped recording";

  EXPECT_NEAR(recorder.leftLevel.load(), 0.5f / std::sqrt(2.0f), 0.05f);
  EXPECT_LT(recorder.rightLevel.load(), 0.01f);
  EXPECT_GT(callsAtClose, 1);
  EXPECT_EQ(recorder.wrongShape.load(), 0);
  EXPECT_EQ(recorder.calls.load(), callsAtClose) << "audioIn was called after close";
}

TEST(SoundStream, WithoutAnyAudioInputSetupLogsOnceAndNeverCallsTheApp) {
  TempDir scratch;
  std::filesystem::create_directories(scratch.file("home"));
  std::filesystem::create_directories(scratch.file("run"));
  std::ofstream(scratch.file("client.conf")) << "autospawn = no\n";
  std::ofstream(scratch.file("asound.conf")) << "";
  // No server to reach, and ALSA sees no device even on a machine with a sound card.
  ScopedEnvironment env(clientEnvironment({{"HOME", scratch.file("home")},
                                           {"XDG_RUNTIME_DIR", scratch.file("run")},
                                           {"PULSE_CLIENTCONFIG", scratch.file("client.conf")},
                                           {"ALSA_CONFIG_PATH", scratch.file("asound.conf")}}));
  Recorder recorder;
  {
    ofSoundStream stream;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(stream.setup(&recorder, 0, 2, 44100, 512, 4));
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    std::string line;
    EXPECT_EQ(kitLogLines(out + err, &line), 1) << out << err;
    EXPECT_EQ(line.rfind("[ofSoundStream:error] no audio input", 0), 0u) << line;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    stream.close();
  }
  EXPECT_EQ(recorder.calls.load(), 0);
}
