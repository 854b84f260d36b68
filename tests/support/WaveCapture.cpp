#include "WaveCapture.h"

#include <fstream>

WaveCapture::WaveCapture() { std::ofstream(scratch.file("alsoft.conf")) << "[wave]\nfile=" << outputPath() << "\n"; }

std::vector<std::pair<std::string, std::string>> WaveCapture::environment() const {
  return {{"ALSOFT_DRIVERS", "wave"}, {"ALSOFT_CONF", scratch.file("alsoft.conf")}};
}
