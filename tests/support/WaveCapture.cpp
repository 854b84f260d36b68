/*
 * Points OpenAL Soft's wave back end at a WAV file in the scratch folder through a config file,
 * then reads the growing file's head to tell how much sound has been written so far.
 */
#include "WaveCapture.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {
uint32_t little(const unsigned char* p, int bytes) {
  uint32_t v = 0;
  // Builds the value from the highest byte down, reading it as little-endian.
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}
}  // namespace

WaveCapture::WaveCapture() { std::ofstream(scratch.file("alsoft.conf")) << "[wave]\nfile=" << outputPath() << "\n"; }

std::vector<std::pair<std::string, std::string>> WaveCapture::environment() const {
  return {{"ALSOFT_DRIVERS", "wave"}, {"ALSOFT_CONF", scratch.file("alsoft.conf")}};
}

double WaveCapture::secondsWritten() const {
  std::error_code error;
  const auto size = std::filesystem::file_size(outputPath(), error);
  if (error) return 0;
  // The head: RIFF, WAVE, then chunks up to the data, whose size field is only set at the end.
  unsigned char head[256] = {};
  std::ifstream in(outputPath(), std::ios::binary);
  in.read(reinterpret_cast<char*>(head), sizeof head);
  const size_t got = static_cast<size_t>(in.gcount());
  uint32_t byteRate = 0;
  // Chunks start after the 12-byte RIFF/WAVE header. Each has a 4-byte id and a 4-byte length, and
  // the byte rate sits 8 bytes into the fmt body.
  for (size_t at = 12; at + 8 <= got;) {
    const std::string id(reinterpret_cast<const char*>(head + at), 4);
    const uint32_t length = little(head + at + 4, 4);
    if (id == "fmt " && at + 20 <= got) byteRate = little(head + at + 16, 4);
    // The length comes from the file size, not from the data size field. E.g. data at 36 in a
    // 176444-byte file at 176400 bytes per second gives (176444 − 44) / 176400 = 1 s.
    if (id == "data") return byteRate && size > at + 8 ? double(size - at - 8) / byteRate : 0;
    at += 8 + length;
  }
  return 0;
}

bool WaveCapture::waitUntilWritten(double from, double seconds, double deadlineSeconds) const {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(deadlineSeconds);
  while (secondsWritten() < from + seconds) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}
