#pragma once
#include "ofBaseSoundInput.h"
#include "ofBaseSoundOutput.h"
#include "ofDragInfo.h"
#include "ofMessage.h"

// The application: the kit calls these on the main thread, one at a time.
class ofBaseApp : public ofBaseSoundInput, public ofBaseSoundOutput {
public:
  virtual ~ofBaseApp() = default;

  virtual void setup() {}
  virtual void update() {}
  virtual void draw() {}
  virtual void exit() {}

  virtual void windowResized(int, int) {}
  virtual void keyPressed(int) {}
  virtual void keyReleased(int) {}
  virtual void mouseMoved(int, int) {}
  virtual void mouseDragged(int, int, int) {}
  virtual void mousePressed(int, int, int) {}
  virtual void mouseReleased() {}
  virtual void mouseReleased(int, int, int) {}
  virtual void dragEvent(ofDragInfo) {}
  virtual void gotMessage(ofMessage) {}
  virtual void windowEntry(int) {}

  // Last mouse position seen by the kit, in window pixels.
  int mouseX = 0;
  int mouseY = 0;
};
