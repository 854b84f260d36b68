#pragma once
// Something placed in space.
#include "ofVec3f.h"

class ofNode {
public:
  void setPosition(float x, float y, float z);
  void setPosition(const ofVec3f& p);

protected:
  ofVec3f position;
};
