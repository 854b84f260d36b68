#pragma once
// One entry of the stage's plate list: a plate and the stage's flags for it. Held by value;
// a copy has mesh arrays of its own and shares the plate's GL texture.
#include "ofVec2f.h"
#include "vxDrag2DPlate.h"

struct ImageSet {
  vxDrag2DPlate plate;
  bool grabbed = false;   // held by the mouse
  bool hovered = false;   // under the mouse
  bool movingIn = false;  // flying in
  float moveEndTime = 0;  // elapsed seconds at which the fly-in ends
  float moveStepTime = 0; // elapsed seconds of the fly-in's start, then of its latest step
  ofVec2f moveTarget;     // fly-in end point, canvas coordinates
  ofVec2f moveStart;      // fly-in start point
};
