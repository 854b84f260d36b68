#pragma once
#include <string>

#include "ofMain.h"
#include "ofxCubeMap.h"

// A box around its own origin whose every fragment takes the cube map's colour in the
// direction from the box's centre.
class ofxSkyBox {
public:
  // Builds the sky program from the fragment source and the vertex source.
  void setup(const char* fragmentSource, const char* vertexSource);
  // Face paths in the order +X, +Y, +Z, -X, -Y, -Z.
  void loadImages(std::string pos_x, std::string pos_y, std::string pos_z, std::string neg_x,
                  std::string neg_y, std::string neg_z);
  // Loads the six faces of a folder: right, top, front, left, down and back ".jpg".
  void load(std::string folder);
  void draw();
  // Sends the six faces of a box centred on (x, y, z) with edges w, h, l.
  void Draw_Skybox(float x, float y, float z, float w, float h, float l);

  ofxCubeMap cubeMap;
  ofShader skyShader;
};
