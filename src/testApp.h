#pragma once
#include "ofMain.h"

// The stage: owns everything the program uses for the whole run.
class testApp {
public:
  float viewScale;
};
