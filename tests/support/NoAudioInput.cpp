/*
 * Gives the process a scratch home, runtime folder and audio client settings, then points the
 * audio variables at them through a ScopedEnvironment that restores the old values when the object
 * ends.
 */
#include "NoAudioInput.h"

#include <filesystem>
#include <fstream>

NoAudioInput::NoAudioInput() {
  std::filesystem::create_directories(scratch.file("home"));
  std::filesystem::create_directories(scratch.file("run"));
  std::ofstream(scratch.file("client.conf")) << "autospawn = no\n";
  std::ofstream(scratch.file("asound.conf")) << "";
  env = std::make_unique<ScopedEnvironment>(std::vector<std::pair<std::string, std::optional<std::string>>>{
      {"PULSE_SERVER", std::nullopt},
      {"HOME", scratch.file("home")},
      {"XDG_RUNTIME_DIR", scratch.file("run")},
      {"PULSE_CLIENTCONFIG", scratch.file("client.conf")},
      {"ALSA_CONFIG_PATH", scratch.file("asound.conf")}});
}
