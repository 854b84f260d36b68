#pragma once
// A private PulseAudio server with one null sink, "lumivane_sink", for the time of one test.
// The server runs from tests/support/pulse-sandbox in a scratch folder; environment() names
// the variables under which clients reach it (and start no server of their own).
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include "TempDir.h"

class PulseSandbox {
public:
  PulseSandbox();  // starts the server; started tells whether it answers
  ~PulseSandbox();  // ends the server and every paplay started here
  PulseSandbox(const PulseSandbox&) = delete;
  PulseSandbox& operator=(const PulseSandbox&) = delete;

  std::vector<std::pair<std::string, std::string>> environment() const;
  // Plays a sound file into the sink in the background (paplay under environment()).
  bool play(const std::string& path);

  TempDir scratch;
  bool started = false;

private:
  int runScript(const std::string& command) const;
  std::vector<pid_t> players;
};
