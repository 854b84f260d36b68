#pragma once
// OpenAL Soft's wave-writer back end for a child process (runInChild): everything the child
// plays is written into a WAV file of this folder, whole once the child has closed the
// device (ofSoundShutdown).
#include <string>
#include <utility>
#include <vector>

#include "TempDir.h"
#include "SoundFile.h"

class WaveCapture {
public:
  WaveCapture();
  // The settings to hand to runInChild.
  std::vector<std::pair<std::string, std::string>> environment() const;
  std::string outputPath() const { return scratch.file("out.wav"); }
  SoundFile output() const { return SoundFile::read(outputPath()); }

  TempDir scratch;
};
