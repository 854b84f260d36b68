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

  // While the device is open: the seconds of sound it has written so far. The writer keeps
  // the device's own time line, so a test can wait on it instead of on the wall clock.
  double secondsWritten() const;
  // Waits until the device has written the given seconds past from; the deadline is only
  // reached by a failure, even on a loaded machine under the sanitizers.
  bool waitUntilWritten(double from, double seconds, double deadlineSeconds = 30) const;

  TempDir scratch;
};
