#include "ofMain.h"

int main() {
  ofSetDataPathRoot("../Resources/data/");
  return 0;
}
