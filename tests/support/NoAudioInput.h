#pragma once
// For the life of the object, audio clients of this process find no input at all: no
// PulseAudio server to reach (and none started), and an ALSA without devices, even on a
// machine with a sound card.
#include <memory>

#include "ScopedEnvironment.h"
#include "TempDir.h"

class NoAudioInput {
public:
  NoAudioInput();

  TempDir scratch;

private:
  std::unique_ptr<ScopedEnvironment> env;
};
