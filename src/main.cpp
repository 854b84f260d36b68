#include "ofMain.h"
#include "testApp.h"

int main() {
  ofSetDataPathRoot("../Resources/data/");
  ofAppGlutWindow window;
  ofSetupOpenGL(&window, 960, 540, OF_WINDOW);
  // Value-initialisation zero-fills the stage before its members are constructed.
  ofRunApp(new testApp());
  return 0;
}
