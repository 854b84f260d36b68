#pragma once
// Audio input stream: hands every buffer of the default input device to an ofBaseSoundInput,
// on the stream's own audio thread.
#include <memory>

#include "ofBaseSoundInput.h"

class RtAudio;

class ofSoundStream {
public:
  ofSoundStream();
  ~ofSoundStream();
  ofSoundStream(const ofSoundStream&) = delete;
  ofSoundStream& operator=(const ofSoundStream&) = delete;

  // Opens the default input with inChannels interleaved float channels and starts calling
  // app->audioIn with bufferSize frames per call. Only input is supported: output channels
  // are refused with a warning. Without a usable input device one line is logged, app is
  // never called and false is returned.
  bool setup(ofBaseSoundInput* app, int outChannels, int inChannels, int sampleRate, int bufferSize,
             int nBuffers);
  // Stops and closes the stream; app is not called after this returns.
  void close();

private:
  static int onAudio(void* output, void* input, unsigned int frames, double streamTime, unsigned int status,
                     void* user);

  std::unique_ptr<RtAudio> audio;
  ofBaseSoundInput* app = nullptr;
  int inChannels = 0;
  int deviceID = 0;
  unsigned long long tickCount = 0;
};
