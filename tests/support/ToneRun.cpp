#include "ToneRun.h"

std::vector<ToneRun> toneRuns(const SoundFile& out, const std::vector<int>& candidates) {
  // A window is a fiftieth of a second, e.g. 882 frames at 44100 Hz, so each one adds 0.02 s;
  // frames after the last whole window are ignored.
  const size_t window = out.rate / 50;
  std::vector<ToneRun> runs;
  for (size_t first = 0; first + window <= out.frames(); first += window) {
    int label = 0;
    // A window whose peak is at most 0.02 keeps label 0, silence.
    if (out.peak(first, window) > 0.02f) {
      double best = 0.0, second = 0.0;
      for (int f : candidates) {
        double a = out.toneAmplitude(0, first, window, f);
        if (a > best) {
          second = best;
          best = a;
          label = f;
        } else if (a > second) {
          second = a;
        }
      }
      // E.g. best 0.3 and second 0.12: 0.3 is below 0.36, so the window is skipped and joins no
      // run.
      if (best < 3.0 * second) label = -1;  // a change of tone inside the window
    }
    if (label == -1) continue;
    if (!runs.empty() && runs.back().freq == label) {
      runs.back().seconds += 0.02;
    } else {
      runs.push_back({label, 0.02});
    }
  }
  std::vector<ToneRun> merged;
  for (const ToneRun& r : runs) {
    // Runs of one or two windows (0.02 or 0.04 s) are dropped before merging, so the runs on
    // either side of a brief blip join into one.
    if (r.seconds < 0.05) continue;
    if (!merged.empty() && merged.back().freq == r.freq) {
      merged.back().seconds += r.seconds;
    } else {
      merged.push_back(r);
    }
  }
  if (!merged.empty() && merged.front().freq == 0) merged.erase(merged.begin());
  return merged;
}

std::string describe(const std::vector<ToneRun>& runs) {
  std::string text;
  for (const ToneRun& r : runs) text += std::to_string(r.freq) + " Hz for " + std::to_string(r.seconds) + " s; ";
  return text;
}
