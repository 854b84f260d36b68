// Saving the long picture: the recording and the canvas side by side, 2880 x 1080.
#include <string>

#include "testApp.h"

void testApp::saveImage() {
  ofFileDialogResult result = ofSystemSaveDialog("quorbit.png", "Save your Long Slit!");
  if (!result.bSuccess) return;
  ofPixels pixels;
  composeLongPicture(pixels);
  writeLongPicture(pixels, result.getPath());
}

bool testApp::writeLongPicture(ofPixels& pixels, const std::string& path) {
  ofImage image;
  image.setFromPixels(pixels);
  bool saved = image.saveImage(path, 0);
  image.clear();
  pixels.clear();
  return saved;
}

void testApp::composeLongPicture(ofPixels& pixels) {
  ofFbo composite;
  ofFbo::Settings settings = rgbaBuffer(static_cast<int>(sceneWidth * 0.5f + sceneWidth), static_cast<int>(sceneHeight), 0);
  composite.allocate(settings);
  pixels.allocate(settings.width, settings.height, OF_IMAGE_COLOR_ALPHA);

  // The canvas again, without the outlines of hovered plates.
  canvasFbo.begin(true);
  ofClear(0, 0, 0, 0);
  for (ImageSet& entry : plates) {
    glPushMatrix();
    drawPlate(entry);
    glPopMatrix();
  }
  canvasFbo.end();

  // The recording on the left, the canvas beside it: its slit column next to the newest one.
  composite.begin(true);
  ofClear(0, 0, 0, 0);
  slitFbo.draw(0, 0, sceneWidth, sceneHeight);
  canvasFbo.draw(sceneWidth, 0, sceneWidth * 0.5f, sceneHeight);
  composite.end();

  composite.readToPixels(pixels, 0);
}
