// Input and the plate list: keys, the mouse on plates and on the scene, dropped pictures,
// camera plates and their flight in.
#include <cctype>
#include <cstdlib>
#include <string>

#include "testApp.h"

// Returns the text after the last dot, lowercased, or an empty string when there is no dot; spaces
// and NULs are then trimmed from the end but never from the first character, so "Photo.JPG " gives
// "jpg".
std::string GetExtension(std::string path) {
  size_t dot = path.rfind('.');
  if (dot == std::string::npos) return "";
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (size_t i = ext.size(); i-- > 1;) {
    if (ext[i] == ' ' || ext[i] == '\0') ext.erase(i, 1);
  }
  return ext;
}

void testApp::keyPressed(int key) {
  switch (key) {
    case 'S':
    case 's':
      saveImage();
      // The info view fades out, without the click sound.
      closeInfoView(false);
      break;
    case 'V':
    case 'v':
      addCameraPlate();
      closeInfoView(false);
      break;
    // The arrow keys step through the sky boxes in every view state.
    case 356:
      loadSkyBox(skyboxIndex + 1);
      break;
    case 358:
      loadSkyBox(skyboxIndex - 1);
      break;
    default:
      break;
  }
}

// Plates are hovered only in view state 1, but the buttons are checked in every state. Walking
// from the back of the list finds the topmost plate first, and the sound plays only when a plate
// newly becomes hovered.
void testApp::mouseMoved(int x, int y) {
  if (viewState == 1) {
    canvasMouse = canvasFromCrossPoint(CALC_CROSS_POINT3D(static_cast<float>(x), static_cast<float>(y)));
    // Only the topmost plate under the mouse is hovered.
    bool found = false;
    for (size_t i = plates.size(); i-- > 0;) {
      ImageSet& entry = plates[i];
      if (!found && plateContains(entry.plate, canvasMouse)) {
        if (!entry.hovered) overImageSound.play();
        entry.hovered = true;
        found = true;
      } else {
        entry.hovered = false;
      }
    }
  }
  hoverButtons(x, y);
}

void testApp::mouseDragged(int x, int y, int) {
  if (viewState != 1) return;
  canvasMouse = canvasFromCrossPoint(CALC_CROSS_POINT3D(static_cast<float>(x), static_cast<float>(y)));
  if (rotatingScene) {
    // The scene turns by the horizontal pixels moved since the last event.
    sceneAngle += x - rotateLastX;
    rotateLastX = static_cast<float>(x);
    return;
  }
  // Every grabbed plate follows the mouse in canvas coordinates.
  for (size_t i = plates.size(); i-- > 0;) {
    if (plates[i].grabbed) plates[i].plate.drag(canvasMouse.x, canvasMouse.y, true);
  }
}

void testApp::mousePressed(int x, int y, int button) {
  // Hover is refreshed first, so the grab and the button press use the current position.
  mouseMoved(x, y);
  if (viewState == 1) {
    // The left button grabs the hovered plate, which is at most one after mouseMoved; over empty
    // space it turns the scene, as the right button always does.
    if (button == 0) {
      rotatingScene = true;
      for (size_t i = plates.size(); i-- > 0;) {
        if (plates[i].hovered) {
          plates[i].grabbed = true;
          rotatingScene = false;
        }
      }
    } else if (button == 2) {
      rotatingScene = true;
    }
    if (rotatingScene) rotateLastX = static_cast<float>(x);
  }
  pressButtons();
}

void testApp::mouseReleased(int x, int y, int button) {
  mouseMoved(x, y);
  if (viewState == 2) {
    // Any release while the info view is shown closes it, with a click.
    closeInfoView(true);
  } else if (viewState == 1) {
    if (button == 0) {
      for (size_t i = plates.size(); i-- > 0;) {
        ImageSet& entry = plates[i];
        // A drag call with false ends the grab at the release point.
        if (entry.grabbed) entry.plate.drag(canvasMouse.x, canvasMouse.y, false);
        entry.grabbed = false;
        entry.hovered = false;
      }
    }
    // The plate under the mouse is hovered anew, and its sound plays again.
    mouseMoved(x, y);
    rotatingScene = false;
    releaseButtons();
  }
}

void testApp::dragEvent(ofDragInfo dragInfo) {
  // The drop point is clamped to within half a canvas width of the canvas.
  ofVec2f pos = convertInserterPos(dragInfo.position.x, dragInfo.position.y, canvasWidth * 0.5f);
  // The longest side of a dropped picture on its plate: 672.
  unsigned maxSize = static_cast<unsigned>(canvasWidth * 0.7f);
  for (const std::string& path : dragInfo.files) {
    std::string ext = GetExtension(path);
    if (ext != "png" && ext != "jpg" && ext != "jpeg" && ext != "gif" && ext != "tga") continue;
    ImageSet entry;
    float angle = startAngle();
    entry.plate.setup(path, pos, angle, maxSize, 20);
    // A file whose mesh could not be built is freed and skipped.
    if (!entry.plate.meshReady) {
      entry.plate.clear();
      continue;
    }
    // A plate already on the canvas stays where it was dropped, while the others fly in to the
    // centre.
    if (!isInbox(entry)) startFlyIn(entry, pos);
    plates.push_back(entry);
  }
  // This refreshes hover and ends any grab or rotation, as a real release would.
  mouseReleased(static_cast<int>(dragInfo.position.x), static_cast<int>(dragInfo.position.y), 0);
}

void testApp::addCameraPlate() {
  if (!hasCamera) return;
  float W = static_cast<float>(ofGetWidth());
  // New camera plates start from 80% of the window width.
  float x = convertInserterPos(static_cast<float>(W * 0.8), 0, canvasWidth * 0.5f).x;
  ImageSet entry;
  float angle = startAngle();
  int w = static_cast<int>(canvasWidth * 0.6f);
  int h = static_cast<int>(canvasWidth * 480 * 0.6f / 640);
  // The plate is 0.6 canvas widths wide at 4:3 and starts above the canvas; with canvasWidth 960
  // it is 576 × 432 and starts at y = -252.
  float startY = canvasWidth * -480 * 0.7f / 640 * 0.5f;
  entry.plate.setup(w, h, static_cast<int>(cameraGrabber.getWidth()), static_cast<int>(cameraGrabber.getHeight()),
                    ofVec2f(x, startY), angle, true, 20);
  if (!entry.plate.meshReady) {
    entry.plate.clear();
    return;
  }
  startFlyIn(entry, ofVec2f(x, startY));
  plates.push_back(entry);
}

void testApp::startFlyIn(ImageSet& entry, ofVec2f start) {
  entry.movingIn = true;
  entry.moveStepTime = ofGetElapsedTimef();
  // The flight lasts a third of a second, and movePlates moves the plate each frame until then.
  entry.moveEndTime = entry.moveStepTime + 0.333f;
  entry.moveStart = start;
  entry.moveTarget.set(canvasWidth * 0.5f, sceneHeight * 0.5f);
}

float testApp::startAngle() {
  // rand() % 20000 × 0.0001 − 1 lies in [-1, 0.9999], so the result is from -10° up to just under
  // 10° in radians; for example, 15000 gives 5°, about 0.087.
  float turn = (std::rand() % 20000) * 0.0001f - 1;
  return static_cast<float>(turn * 10.0 / 180.0 * PI);
}
