#pragma once
// Source of audio output buffers for a sound stream with output channels.

class ofBaseSoundOutput {
public:
  virtual ~ofBaseSoundOutput();
  // Full form with the device and a running buffer count; forwards to the short form.
  virtual void audioOut(float* output, int bufferSize, int nChannels, int deviceID,
                        unsigned long long tickCount);
  // Interleaved samples of one buffer to fill; forwards to audioRequested.
  virtual void audioOut(float* output, int bufferSize, int nChannels);
  virtual void audioRequested(float* output, int bufferSize, int nChannels);
};
