#pragma once
#include <string>
#include <vector>

#include "ofVec2f.h"

// Files dropped on the window: absolute paths, and the drop position in window pixels.
class ofDragInfo {
public:
  std::vector<std::string> files;
  ofVec2f position;
};
