/*
 * Keeps interleaved float samples, appends sines to them, writes and reads them through
 * libsndfile, and measures them.
 */
#include "SoundFile.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>

void SoundFile::appendTone(double freq, double seconds, float amplitude, int channel) {
  const size_t start = frames();
  // Frames are truncated, e.g. 0.01 s at 22050 Hz gives 220.5, so 220. The sine's phase restarts
  // at zero with each call.
  const size_t count = static_cast<size_t>(seconds * rate);
  // New frames start at zero, which is what leaves the unselected channels silent.
  samples.resize((start + count) * channels, 0.0f);
  for (size_t i = 0; i < count; ++i) {
    const float v = amplitude * static_cast<float>(std::sin(2.0 * M_PI * freq * double(i) / rate));
    for (int c = 0; c < channels; ++c) {
      if (channel < 0 || c == channel) samples[(start + i) * channels + c] = v;
    }
  }
}

bool SoundFile::write(const std::string& path) const {
  SF_INFO info{};
  info.channels = channels;
  info.samplerate = rate;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) return false;
  const sf_count_t n = static_cast<sf_count_t>(frames());
  const bool ok = sf_writef_float(file, samples.data(), n) == n;
  sf_close(file);
  return ok;
}

SoundFile SoundFile::read(const std::string& path) {
  SoundFile out;
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) return out;
  out.channels = info.channels;
  out.rate = info.samplerate;
  out.samples.resize(static_cast<size_t>(info.frames) * info.channels);
  const sf_count_t got = sf_readf_float(file, out.samples.data(), info.frames);
  // The buffer is cut to the frames actually read; a negative count gives an empty sound.
  out.samples.resize(static_cast<size_t>(std::max<sf_count_t>(got, 0)) * info.channels);
  sf_close(file);
  return out;
}

double SoundFile::toneAmplitude(int channel, size_t first, size_t count, double freq) const {
  // count is cut to the frames that exist after first; a first at or past the end gives 0.
  count = std::min(count, frames() > first ? frames() - first : 0);
  if (count == 0) return 0.0;
  // Correlates the window with a cosine and a sine at freq, one bin of a Fourier transform. The
  // magnitude times 2/count gives the sine's amplitude, e.g. about 0.5 for a window of 0.5·sin at
  // freq spanning whole cycles.
  double re = 0.0, im = 0.0;
  for (size_t i = 0; i < count; ++i) {
    const double phase = 2.0 * M_PI * freq * double(i) / rate;
    re += at(first + i, channel) * std::cos(phase);
    im += at(first + i, channel) * std::sin(phase);
  }
  return 2.0 * std::sqrt(re * re + im * im) / double(count);
}

float SoundFile::peak(size_t first, size_t count) const {
  float p = 0.0f;
  for (size_t i = first; i < std::min(first + count, frames()); ++i) {
    for (int c = 0; c < channels; ++c) p = std::max(p, std::fabs(at(i, c)));
  }
  return p;
}
