#include "NoAudioInput.h"

#include <filesystem>
#include <fstream>

NoAudioInput::NoAudioInput() {
  std::filesystem::create_directories(scratch.path("home"));
  std::filesystem::create_directories(scratch.path("run"));
  std::ofstream(scratch.path("client.conf")) << "autospawn = no\n";
  std::ofstream(scratch.path("asound.conf")) << "";
  env = std::make_unique<ScopedEnvironment>(std::vector<std::pair<std::string, std::optional<std::string>>>{
      {"PULSE_SERVER", std::nullopt},
      {"HOME", scratch.path("home")},
      {"XDG_RUNTIME_DIR", scratch.path("run")},
      {"PULSE_CLIENTCONFIG", scratch.path("client.conf")},
      {"ALSA_CONFIG_PATH", scratch.path("asound.conf")}});
}
