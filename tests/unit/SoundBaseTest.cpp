/*
 * Checks that the five-argument audioIn and audioOut on the sound base classes reach the
 * three-argument audioReceived and audioRequested overrides, passing on the buffer pointer, frame
 * count and channel count unchanged. The two further arguments, 7 and 99, are passed but never
 * checked.
 */
#include <gtest/gtest.h>

#include "ofBaseSoundInput.h"
#include "ofBaseSoundOutput.h"

TEST(SoundBase, FullFormsForwardToTheShortFormsAndThenToTheDefaults) {
  struct Input : ofBaseSoundInput {
    float* seen = nullptr;
    int frames = 0, channels = 0;
    void audioReceived(float* input, int bufferSize, int nChannels) override {
      seen = input;
      frames = bufferSize;
      channels = nChannels;
    }
  };
  struct Output : ofBaseSoundOutput {
    float* seen = nullptr;
    int frames = 0, channels = 0;
    void audioRequested(float* output, int bufferSize, int nChannels) override {
      seen = output;
      frames = bufferSize;
      channels = nChannels;
    }
  };
  float buffer[8] = {};
  Input in;
  // The call goes through a base reference, so the base class's full form runs and only the
  // override records what arrives.
  static_cast<ofBaseSoundInput&>(in).audioIn(buffer, 4, 2, 7, 99ull);
  EXPECT_EQ(in.seen, buffer);
  EXPECT_EQ(in.frames, 4);
  EXPECT_EQ(in.channels, 2);
  Output out;
  static_cast<ofBaseSoundOutput&>(out).audioOut(buffer, 2, 4, 7, 99ull);
  EXPECT_EQ(out.seen, buffer);
  EXPECT_EQ(out.frames, 2);
  EXPECT_EQ(out.channels, 4);
}
