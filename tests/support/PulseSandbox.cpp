/*
 * Drives the pulse-sandbox script with start and stop on the scratch folder and launches paplay
 * children whose environment points at that folder's server. The constructor records in started
 * whether start exited with 0. The destructor sends SIGTERM to each recorded player and reaps it
 * before stopping the server, so no player started here outlives it.
 */
#include "PulseSandbox.h"

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

extern char** environ;

namespace {
const std::string script = std::string(LUMIVANE_TEST_SUPPORT_DIR) + "/pulse-sandbox";
}

PulseSandbox::PulseSandbox() { started = !scratch.path.empty() && runScript("start") == 0; }

PulseSandbox::~PulseSandbox() {
  for (pid_t pid : players) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  if (!scratch.path.empty()) runScript("stop");
}

int PulseSandbox::runScript(const std::string& command) const {
  // The script path and the scratch folder are wrapped in single quotes so that a space in either
  // stays one shell word; the command word is passed bare.
  const std::string line = "'" + script + "' " + command + " '" + scratch.path + "'";
  return system(line.c_str());
}

std::vector<std::pair<std::string, std::string>> PulseSandbox::environment() const {
  return {{"HOME", scratch.file("home")},
          {"XDG_RUNTIME_DIR", scratch.file("run")},
          {"PULSE_CLIENTCONFIG", scratch.file("client.conf")}};
}

bool PulseSandbox::play(const std::string& path) {
  std::vector<std::string> env;
  for (const auto& [name, value] : environment()) env.push_back(name + "=" + value);
  // The sandbox's three variables come first, and inherited copies of them are left out, as is
  // PULSE_SERVER, so paplay sees only the sandbox's values.
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    if (name != "HOME" && name != "XDG_RUNTIME_DIR" && name != "PULSE_CLIENTCONFIG" && name != "PULSE_SERVER") {
      env.push_back(entry);
    }
  }
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  // A short latency keeps the null sink from rendering seconds ahead, which would hold
  // back what its monitor records.
  std::string program = "paplay", device = "--device=lumivane_sink", latency = "--latency-msec=20", file = path;
  char* argv[] = {program.data(), device.data(), latency.data(), file.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "paplay", nullptr, nullptr, argv, envp.data()) != 0) return false;
  players.push_back(pid);
  return true;
}
