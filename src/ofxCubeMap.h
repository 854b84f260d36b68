#pragma once
#include <string>

#include "ofMain.h"

// An OpenGL cube-map texture made from six face pictures.
class ofxCubeMap {
public:
  ofxCubeMap();

  // Paths in the order +X, +Y, +Z, -X, -Y, -Z, relative to the data root. Replaces the
  // texture by a new one; a missing -Y face takes the +Y picture.
  void loadImages(std::string pos_x, std::string pos_y, std::string pos_z, std::string neg_x,
                  std::string neg_y, std::string neg_z);

  GLuint textureObject;
  bool textureCreated;
};
