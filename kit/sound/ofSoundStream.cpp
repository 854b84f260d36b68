/*
 * Opens the default audio input through RtAudio, trying PulseAudio and then ALSA, and starts a
 * stream whose callback, on RtAudio's thread, passes each buffer to the receiver with the device
 * id and a running tick count. setup stores the receiver, channel count and counter before the
 * stream starts, because the callback reads them from this object. close stops the stream before
 * it drops the receiver, and a second setup first closes the stream already open.
 */
#include "ofSoundStream.h"

#include <RtAudio.h>
#include <alsa/asoundlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ofLog.h"

namespace {

// Errors while the stream runs arrive here, on the audio thread; RtAudio has already
// stopped the stream by then.
void onStreamError(RtAudioError::Type type, const std::string& text) {
  // Warnings are dropped, so only errors reach the log.
  if (type == RtAudioError::WARNING || type == RtAudioError::DEBUG_WARNING) return;
  ofLogError("ofSoundStream") << text;
}

// ALSA's library prints its own lines while RtAudio probes for devices; what matters of a
// failure reaches the log through RtAudio.
void quietAlsaError(const char*, int, const char*, int, const char*, ...) {}

// Keeps ALSA's library quiet for the life of the object.
struct QuietAlsa {
  // The handler goes back to ALSA's default when the object goes out of scope, at the end of
  // setup.
  QuietAlsa() { snd_lib_error_set_handler(quietAlsaError); }
  ~QuietAlsa() { snd_lib_error_set_handler(nullptr); }
};

}  // namespace

ofSoundStream::ofSoundStream() = default;

ofSoundStream::~ofSoundStream() { close(); }

bool ofSoundStream::setup(ofBaseSoundInput* input, int outChannels, int channels, int sampleRate,
                          int bufferSize, int nBuffers) {
  // Closing first lets setup be called again to replace a running stream.
  close();
  if (!input || channels < 1 || sampleRate < 1 || bufferSize < 1) {
    ofLogError("ofSoundStream") << "nothing to open: the stream needs a receiver and input channels";
    return false;
  }
  if (outChannels > 0) ofLogWarning("ofSoundStream") << "output channels are not supported; opening input only";

  // These are set before the stream starts, because onAudio reads them from the very first
  // callback on.
  app = input;
  inChannels = channels;
  tickCount = 0;

  QuietAlsa quiet;
  std::vector<RtAudio::Api> compiled;
  RtAudio::getCompiledApi(compiled);
  std::string failures;
  // PulseAudio first: it shares the input with other programs; plain ALSA otherwise.
  for (RtAudio::Api api : {RtAudio::LINUX_PULSE, RtAudio::LINUX_ALSA}) {
    // An API not compiled into RtAudio is skipped without a failure note.
    if (std::find(compiled.begin(), compiled.end(), api) == compiled.end()) continue;
    try {
      auto candidate = std::make_unique<RtAudio>(api);
      candidate->showWarnings(false);
      if (candidate->getDeviceCount() == 0) {
        failures += RtAudio::getApiName(api) + ": no device; ";
        continue;
      }
      RtAudio::StreamParameters params;
      params.deviceId = candidate->getDefaultInputDevice();
      params.nChannels = static_cast<unsigned int>(channels);
      params.firstChannel = 0;
      deviceID = static_cast<int>(params.deviceId);
      RtAudio::StreamOptions options;
      // A negative buffer count becomes 0.
      options.numberOfBuffers = static_cast<unsigned int>(std::max(nBuffers, 0));
      // openStream may change frames to what the device accepts, and the warning below reports the
      // difference, e.g. 512 asked for and 1024 given.
      unsigned int frames = static_cast<unsigned int>(bufferSize);
      candidate->openStream(nullptr, &params, RTAUDIO_FLOAT32, static_cast<unsigned int>(sampleRate), &frames,
                            &ofSoundStream::onAudio, this, &options, &onStreamError);
      // This catches a failure that leaves the stream closed without throwing; thrown failures are
      // caught below.
      if (!candidate->isStreamOpen()) {
        failures += RtAudio::getApiName(api) + ": the device refused the stream; ";
        continue;
      }
      if (frames != static_cast<unsigned int>(bufferSize)) {
        ofLogWarning("ofSoundStream") << "the device delivers " << frames << " frames per buffer";
      }
      candidate->startStream();
      // The stream is kept only once it has started; close finds it through this member.
      audio = std::move(candidate);
      return true;
    } catch (const std::exception& e) {
      failures += RtAudio::getApiName(api) + ": " + e.what() + "; ";
    }
  }
  // Every failure note ends in "; ", so the resize cuts off the last separator; the placeholder
  // keeps that true when nothing was tried.
  if (failures.empty()) failures = "no audio system compiled in; ";
  failures.resize(failures.size() - 2);
  ofLogError("ofSoundStream") << "no audio input, running without it (" << failures << ")";
  // Cleared so a failed setup leaves no receiver behind.
  app = nullptr;
  return false;
}

void ofSoundStream::close() {
  if (!audio) return;
  try {
    // Stopping before closing means no callback runs once this returns; exceptions are only
    // logged, because close also runs from the destructor.
    if (audio->isStreamRunning()) audio->stopStream();
    if (audio->isStreamOpen()) audio->closeStream();
  } catch (const std::exception& e) {
    ofLogWarning("ofSoundStream") << "closing the stream: " << e.what();
  }
  audio.reset();
  app = nullptr;
}

// Runs on the audio thread. When a callback brings no input the receiver is skipped, but the tick
// count still advances; returning 0 keeps the stream running.
int ofSoundStream::onAudio(void*, void* input, unsigned int frames, double, unsigned int, void* user) {
  ofSoundStream* stream = static_cast<ofSoundStream*>(user);
  if (input) {
    stream->app->audioIn(static_cast<float*>(input), static_cast<int>(frames), stream->inChannels,
                         stream->deviceID, stream->tickCount);
  }
  ++stream->tickCount;
  return 0;
}
