#pragma once
// Receiver of audio input buffers; the sound stream calls it on its audio thread.

class ofBaseSoundInput {
public:
  virtual ~ofBaseSoundInput();
  // Full form with the device and a running buffer count; forwards to the short form.
  virtual void audioIn(float* input, int bufferSize, int nChannels, int deviceID,
                       unsigned long long tickCount);
  // Interleaved samples of one buffer; forwards to audioReceived.
  virtual void audioIn(float* input, int bufferSize, int nChannels);
  virtual void audioReceived(float* input, int bufferSize, int nChannels);
};
