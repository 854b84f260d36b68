#pragma once
// What a captured output holds over time: which of a few tones sounds, or silence.
#include <string>
#include <vector>

#include "SoundFile.h"

struct ToneRun {
  int freq;  // 0 for silence
  double seconds;
};

// 20 ms windows of the first channel labelled with the dominant candidate frequency (0 for
// silence), merged into runs. Short runs at changes and the leading silence are dropped.
std::vector<ToneRun> toneRuns(const SoundFile& out, const std::vector<int>& candidates);
// "440 Hz for 0.3 s; ..." for failure messages.
std::string describe(const std::vector<ToneRun>& runs);
