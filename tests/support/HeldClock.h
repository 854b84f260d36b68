#pragma once
// Holds the kit's clock at a time the test sets, and lets it run again (restarted) at the end,
// so later tests see the real clock.
#include "ofUtils.h"

class HeldClock {
public:
  explicit HeldClock(float seconds) { ofSetElapsedTimef(seconds); }
  ~HeldClock() { ofResetElapsedTimeCounter(); }
  HeldClock(const HeldClock&) = delete;
  HeldClock& operator=(const HeldClock&) = delete;

  void set(float seconds) { ofSetElapsedTimef(seconds); }
  void advance(float seconds) { ofSetElapsedTimef(ofGetElapsedTimef() + seconds); }
};
