#pragma once
#include <vector>

#include "ImageSet.h"
#include "ofMain.h"
#include "ofxSkyBox.h"
#include "vxCubeBox.h"
#include "vxPerticleSystem.h"

// Where the window goes on a screen of sw × sh: 0.65 of the screen, centred.
struct WindowPlace {
  int x, y, w, h;
};
WindowPlace windowPlaceForScreen(int sw, int sh);

// Loads a picture file (relative to the data root) into the texture; keeps no pixels.
void loadByImage(ofTexture& texture, std::string path);

// The sky box entry an index stands for among count entries: past the last is the first,
// before the first is the last.
int wrapSkyboxIndex(int index, int count);
// One random entry among count; 0, without a draw, when there is none.
int pickSkyboxIndex(int count);
// Half the side of a slit row's fire sprite: draws r and, when r is 9, a second number.
// The row shows a sprite only when the result is above 5.
int fireSize(int rowHits);
// Each crossed row may start a smoke particle, at (0, row, 0), with the chance 1 / (n + 1)
// while n particles live.
void emitSmoke(vxPerticleSystem& smoke, const unsigned char* rowHits);

// The stage: owns everything the program uses for the whole run. Created zero-filled,
// so every plain member starts at zero, false or null.
class testApp : public ofBaseApp {
public:
  void setup() override;
  void update() override;
  void draw() override;

  void windowResized(int w, int h) override;
  void keyPressed(int key) override;
  void keyReleased(int key) override;
  void mouseMoved(int x, int y) override;
  void mouseDragged(int x, int y, int button) override;
  void mousePressed(int x, int y, int button) override;
  void mouseReleased(int x, int y, int button) override;
  void dragEvent(ofDragInfo dragInfo) override;
  void gotMessage(ofMessage msg) override;

  // A corner of the plate's rigid rectangle lies strictly inside the canvas.
  bool isInbox(ImageSet& imageSet);
  // Makes sky box entry index, wrapped into range, the current one.
  void loadSkyBox(int index);

  ofFbo canvasFbo;
  ofFbo slitFbo;
  ofFbo slitBackFbo;
  float viewScale;
  std::vector<ImageSet> plates;
  ofTexture fireTexture;
  float sceneAngle;
  unsigned char* slitHits;
  ofxSkyBox skyBox;
  ofShader envMapShader;
  ofLight sceneLight;
  ofVideoGrabber cameraGrabber;
  vxCubeBox glassSlab;
  int slitWidth;
  vxPerticleSystem smokeSystem;
  float fov;
  bool hasCamera;
  float sceneWidth;
  float sceneHeight;
  float canvasWidth;
  float slabY;
  float rowScale;
  ofTexture closeButton;
  ofTexture saveButton;
  ofTexture videoButton;
  ofTexture questionButton;
  ofTexture instructionsImage;
  ofTexture questionTitle;
  ofTexture instructionsTitle;
  ofTexture cameraFallback;
  bool smokeEnabled;
  ofSoundPlayer fireSound;
  ofSoundPlayer clickSound;
  ofSoundPlayer overButtonSound;
  ofSoundPlayer overImageSound;
  ofDirectory skyboxDir;
  int skyboxIndex;

private:
  // A plate as the canvas shows it, without its outline.
  void drawPlate(ImageSet& entry);
  // Refills slitHits; true when any row is crossed.
  bool countSlitHits();
};
