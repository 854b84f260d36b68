// Saving the long picture: the recording and the canvas side by side, 2880 x 1080.
#include <cctype>
#include <string>

#include "testApp.h"

namespace {
// What the user is told when a save wrote nothing: the headline, then where and why.
std::string notSavedMessage(const std::string& path, std::string reason) {
  if (!reason.empty()) reason[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(reason[0])));
  return "Your Long Slit was not saved\n" + path + "\n" + reason;
}
}  // namespace

void testApp::saveImage() {
  ofFileDialogResult result = ofSystemSaveDialog("quorbit.png", "Save your Long Slit!");
  if (!result.bSuccess) return;
  ofPixels pixels;
  composeLongPicture(pixels);
  std::string failure = writeLongPicture(pixels, result.getPath());
  // Besides the kit's log line, the user learns that nothing was written; the run goes on.
  if (!failure.empty()) ofSystemAlertDialog(notSavedMessage(result.getPath(), failure));
}

std::string testApp::writeLongPicture(ofPixels& pixels, const std::string& path) {
  ofImage image;
  image.setFromPixels(pixels);
  std::string failure;
  image.saveImage(path, 0, &failure);
  image.clear();
  pixels.clear();
  return failure;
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
