#pragma once
// Sound files for the sound tests: write generated tones, read captured output, measure tones.
#include <string>
#include <vector>

struct SoundFile {
  int channels = 0;
  int rate = 0;
  std::vector<float> samples;  // interleaved

  size_t frames() const { return channels ? samples.size() / channels : 0; }
  float at(size_t frame, int channel) const { return samples[frame * channels + channel]; }

  // Appends seconds of a sine of freq Hz at amplitude to one channel (or every channel for -1),
  // leaving the other channels silent, at the current end of the file.
  void appendTone(double freq, double seconds, float amplitude, int channel = -1);

  bool write(const std::string& path) const;  // 16-bit PCM WAV
  static SoundFile read(const std::string& path);  // empty when unreadable

  // Amplitude of the freq Hz component of one channel over [first, first + count) frames.
  double toneAmplitude(int channel, size_t first, size_t count, double freq) const;
  // Largest absolute sample over [first, first + count) frames, every channel.
  float peak(size_t first, size_t count) const;
};
