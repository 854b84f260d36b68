#pragma once
// A fixed-function point light: white diffuse and specular, no ambient part. Each light
// holds one of GL's eight light slots for its life.
#include "ofConstants.h"
#include "ofNode.h"

class ofLight : public ofNode {
public:
  ofLight();
  ~ofLight();
  ofLight(const ofLight&) = delete;
  ofLight& operator=(const ofLight&) = delete;

  // Switches lighting and this light on, the light at its position in the coordinates of
  // the current modelview matrix.
  void enable();
  // Switches this light off; lighting as a whole stays as it is.
  void disable();

private:
  int slot;  // -1 when all eight slots are taken
};
