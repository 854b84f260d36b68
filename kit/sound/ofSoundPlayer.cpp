/*
 * Decodes a file whole with libsndfile into 16-bit samples and uploads them to an OpenAL buffer,
 * which is bound to one source per player; playback controls act on that source. All players share
 * one device and context held in a mutex-guarded singleton, opened by the first load that decodes.
 * The set of live players lets ofSoundShutdown free each player's buffer and source before it
 * destroys the context. Shared state is touched only under the mutex, while decoding runs outside
 * it.
 */
#include "ofSoundPlayer.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <sndfile.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <set>
#include <vector>

#include "ofLog.h"
#include "ofUtils.h"

namespace {

// The members are read and written only with the mutex held; players is what lets ofSoundShutdown
// reach every live player.
struct AudioDevice {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  bool failed = false;
  std::set<ofSoundPlayer*> players;
  std::mutex mutex;
};

AudioDevice& audio() {
  static AudioDevice shared;
  return shared;
}

// Opens the shared device on first use; a failure is logged once and remembered.
// Called with the mutex held.
bool openDevice(AudioDevice& a) {
  // failed stays set until ofSoundShutdown clears it, so after one failure each load gives up at
  // once instead of probing for the device again.
  if (a.context) return true;
  if (a.failed) return false;
  a.device = alcOpenDevice(nullptr);
  if (a.device) {
    a.context = alcCreateContext(a.device, nullptr);
    if (a.context && alcMakeContextCurrent(a.context)) return true;
    if (a.context) alcDestroyContext(a.context);
    alcCloseDevice(a.device);
  }
  a.device = nullptr;
  a.context = nullptr;
  a.failed = true;
  ofLogWarning("ofSoundPlayer") << "no audio device could be opened; sounds stay silent";
  return false;
}

struct DecodedSound {
  std::vector<int16_t> samples;  // interleaved
  int channels = 0;
  int rate = 0;
};

// Clamps to the range -1 to 1 and scales by 32767, so -1 gives -32767 and 1 gives 32767; -32768 is
// never produced.
int16_t toSample(float v) {
  if (!(v > -1.0f)) v = -1.0f;  // also catches NaN
  if (v > 1.0f) v = 1.0f;
  return static_cast<int16_t>(std::lrint(v * 32767.0f));
}

// Reads the whole file as 16-bit mono or stereo.
bool decode(const std::string& path, DecodedSound& out) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) return false;
  const int inChannels = info.channels;
  // Mono and stereo keep their channels; three or more are averaged into one below, so a 6-channel
  // frame becomes one mono sample.
  out.channels = inChannels == 2 ? 2 : 1;
  out.rate = info.samplerate;
  // OpenAL takes the buffer size in bytes as an int.
  const sf_count_t maxFrames = INT_MAX / (2 * out.channels);
  // Refuses headers with no channels, rate or frames, and files past the byte limit; for stereo
  // that is INT_MAX / 4 = 536870911 frames.
  if (inChannels < 1 || info.samplerate < 1 || info.frames < 1 || info.frames > maxFrames) {
    sf_close(file);
    return false;
  }
  out.samples.reserve(static_cast<size_t>(info.frames) * out.channels);
  const sf_count_t chunkFrames = 4096;
  std::vector<float> chunk(static_cast<size_t>(chunkFrames) * inChannels);
  sf_count_t total = 0;
  // The cap keeps the total within the size checked above; a read that returns nothing ends the
  // loop early.
  while (total < maxFrames) {
    sf_count_t n = sf_readf_float(file, chunk.data(), std::min(chunkFrames, maxFrames - total));
    if (n <= 0) break;
    for (sf_count_t i = 0; i < n; ++i) {
      const float* frame = &chunk[static_cast<size_t>(i) * inChannels];
      if (inChannels <= 2) {
        for (int c = 0; c < inChannels; ++c) out.samples.push_back(toSample(frame[c]));
      } else {
        float sum = 0.0f;
        for (int c = 0; c < inChannels; ++c) sum += frame[c];
        out.samples.push_back(toSample(sum / inChannels));
      }
    }
    total += n;
  }
  sf_close(file);
  // A file that yields at least one frame counts as decoded, even when it yields fewer frames than
  // its header announced.
  return total > 0;
}

}  // namespace

// Registers the player so that ofSoundShutdown can release its sound.
ofSoundPlayer::ofSoundPlayer() {
  AudioDevice& a = audio();
  std::lock_guard<std::mutex> lock(a.mutex);
  a.players.insert(this);
}

// Releasing and unregistering under the lock means a concurrent ofSoundShutdown never reaches a
// destroyed player.
ofSoundPlayer::~ofSoundPlayer() {
  AudioDevice& a = audio();
  std::lock_guard<std::mutex> lock(a.mutex);
  release();
  a.players.erase(this);
}

// Callers hold the mutex. The buffer is detached from the stopped source first, because OpenAL
// does not delete a buffer still attached to a source; the zeroed handles make a second call do
// nothing.
void ofSoundPlayer::release() {
  if (source) {
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, 0);
    alDeleteSources(1, &source);
  }
  if (buffer) alDeleteBuffers(1, &buffer);
  source = 0;
  buffer = 0;
  frames = 0;
}

bool ofSoundPlayer::loadSound(const std::string& path, bool) {
  const std::string fullPath = ofToDataPath(path);
  AudioDevice& a = audio();
  {
    std::lock_guard<std::mutex> lock(a.mutex);
    release();
  }
  DecodedSound sound;
  bool decoded = false;
  try {
    // Decoding runs without the lock so other players are not held up; a file too large to
    // allocate counts as unreadable.
    decoded = decode(fullPath, sound);
  } catch (const std::bad_alloc&) {
    decoded = false;
  }
  if (!decoded) {
    ofLog(OF_LOG_ERROR, "ofFmodSoundPlayer: Could not load sound file " + fullPath);
    return false;
  }

  std::lock_guard<std::mutex> lock(a.mutex);
  // The device opens here, on the first successful decode, and not in the constructor.
  if (!openDevice(a)) return false;
  // Clears any earlier error so the checks below see only the errors of this load.
  alGetError();
  alGenBuffers(1, &buffer);
  if (alGetError() != AL_NO_ERROR) buffer = 0;
  if (buffer) {
    // The byte count fits in ALsizei because decode capped the number of frames.
    alBufferData(buffer, sound.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, sound.samples.data(),
                 static_cast<ALsizei>(sound.samples.size() * sizeof(int16_t)), sound.rate);
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) source = 0;
  }
  if (source) {
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    // Applies the stored flag, so a setLoop made before loading still takes effect.
    alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
  }
  // A missing source or any error since the last check undoes the whole load.
  if (!source || alGetError() != AL_NO_ERROR) {
    release();
    ofLog(OF_LOG_ERROR, "ofFmodSoundPlayer: Could not load sound file " + fullPath);
    return false;
  }
  // Frames per channel, e.g. 88200 stereo samples give 44100; setPosition scales against this
  // number.
  frames = static_cast<int>(sound.samples.size() / sound.channels);
  return true;
}

// The flag is stored as well, so it also applies to sounds loaded later.
void ofSoundPlayer::setLoop(bool value) {
  loop = value;
  if (source) alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
}

void ofSoundPlayer::play() {
  if (!source) return;
  // Rewinding first makes play start again from the beginning, even in the middle of playback.
  alSourceRewind(source);
  alSourcePlay(source);
}

void ofSoundPlayer::stop() {
  if (source) alSourceStop(source);
}

// Ignored unless playing. With frames 44100, pct 0.5 gives offset 22050; pct 1 gives 44100,
// clamped to the last frame, 44099.
void ofSoundPlayer::setPosition(float pct) {
  if (!source || !getIsPlaying()) return;
  if (!(pct > 0.0f)) pct = 0.0f;  // also catches NaN
  if (pct > 1.0f) pct = 1.0f;
  int offset = static_cast<int>(pct * static_cast<float>(frames));
  if (offset > frames - 1) offset = frames - 1;
  alSourcei(source, AL_SAMPLE_OFFSET, offset);
}

// Paused, stopped and never-played sources all report false.
bool ofSoundPlayer::getIsPlaying() const {
  if (!source) return false;
  ALint state = AL_STOPPED;
  alGetSourcei(source, AL_SOURCE_STATE, &state);
  return state == AL_PLAYING;
}

// Every player's OpenAL objects are freed while the context still exists, then the context and
// device go; clearing failed lets the next load try the device again.
void ofSoundShutdown() {
  AudioDevice& a = audio();
  std::lock_guard<std::mutex> lock(a.mutex);
  for (ofSoundPlayer* player : a.players) player->release();
  if (a.context) {
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(a.context);
    alcCloseDevice(a.device);
  }
  a.context = nullptr;
  a.device = nullptr;
  a.failed = false;
}
