// The canvas and the slit recording: the plates' flights and bends, the canvas render, the
// slit column appended to the recording, hover outlines, the slit rows crossed, the removal
// of plates that have left the canvas, the fire sound, and the canvas quad in the scene.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "testApp.h"

void plateCorners(const vxDrag2DPlate& plate, ofVec2f corners[4]) {
  float hw = plate.plateWidth * 0.5f;
  float hh = plate.plateHeight * 0.5f;
  float c = std::cos(plate.plateAngle);
  float s = std::sin(plate.plateAngle);
  const float local[4][2] = {{hw, -hh}, {hw, hh}, {-hw, hh}, {-hw, -hh}};
  for (int k = 0; k < 4; ++k) {
    float lx = local[k][0], ly = local[k][1];
    corners[k].set(plate.platePos.x + lx * c - ly * s, plate.platePos.y + lx * s + ly * c);
  }
}

void testApp::movePlates() {
  for (ImageSet& entry : plates) {
    if (entry.movingIn) {
      float now = ofGetElapsedTimef();
      // While updates stall (pictures still decoding, the camera starting, a busy machine)
      // the flight's clock stands still: a longer gap counts as one frame, so a flight never
      // ends before its plate has come in.
      float gap = now - entry.moveStepTime;
      if (gap > 0.1f) entry.moveEndTime += gap - 1.0f / 60;
      entry.moveStepTime = now;
      if (now > entry.moveEndTime) {
        entry.plate.drag(entry.moveTarget.x, entry.moveTarget.y, false);
        entry.movingIn = false;
      } else {
        now = ofGetElapsedTimef();
        float p = (entry.moveEndTime - now) / (-0.333f) + 1;
        float f = static_cast<float>(std::sin(p * PI * 0.5));
        float x = (entry.moveTarget.x - entry.moveStart.x) * f + entry.moveStart.x;
        float y = (entry.moveTarget.y - entry.moveStart.y) * f + entry.moveStart.y;
        entry.plate.drag(x, y, true);
      }
    }
    entry.plate.update();
  }
}

void testApp::renderCanvas() {
  // This state holds for the canvas, the recording and the outlines.
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_ALPHA_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

  canvasFbo.begin(true);
  ofClear(0, 0, 0, 0);
  for (ImageSet& entry : plates) drawPlate(entry);
  canvasFbo.end();
  glColor4f(1, 1, 1, 1);
}

void testApp::drawPlate(ImageSet& entry) {
  if (entry.plate.hasOwnTexture) {
    entry.plate.draw(0);
  } else {
    // A camera plate shows the live camera picture.
    glColor4f(1, 1, 1, 1);
    ofTexture& camera = cameraGrabber.getTextureReference();
    camera.bind();
    entry.plate.drawWidthTexCood();
    camera.unbind();
  }
}

void testApp::recordSlitColumn() {
  slitFbo.begin(true);
  ofClear(0, 0, 0, 0);
  slitBackFbo.draw(-1, 0, sceneWidth, sceneHeight);
  canvasFbo.draw(sceneWidth - 1, 0, canvasWidth, sceneHeight);
  slitFbo.end();
  slitBackFbo.begin(true);
  ofClear(0, 0, 0, 0);
  slitFbo.draw(0, 0, sceneWidth, sceneHeight);
  slitBackFbo.end();
}

void testApp::drawHoverOutlines() {
  bool anyHovered = std::any_of(plates.begin(), plates.end(), [](const ImageSet& entry) { return entry.hovered; });
  if (!anyHovered) return;
  canvasFbo.begin(true);
  for (ImageSet& entry : plates) {
    drawPlate(entry);
    if (entry.hovered) entry.plate.draw(1);
  }
  canvasFbo.end();
}

void testApp::countSlitHits() {
  std::memset(slitHits, 0, 1080);
  for (ImageSet& entry : plates) {
    ofVec2f corners[4];
    plateCorners(entry.plate, corners);
    bool left = false, right = false;
    for (const ofVec2f& c : corners) {
      left = left || c.x < 0;
      right = right || c.x >= 0;
    }
    if (!left || !right) continue;
    float crossings[2];
    int n = 0;
    for (int k = 0; k < 4 && n < 2; ++k) {
      ofVec2f a = corners[k], b = corners[(k + 1) % 4];
      if ((a.x >= 0) == (b.x >= 0)) continue;
      ofVec2f inside = a.x >= 0 ? a : b;   // (x1, y1)
      ofVec2f outside = a.x >= 0 ? b : a;  // (x2, y2)
      crossings[n++] = outside.y - (inside.y - outside.y) * outside.x / (inside.x - outside.x);
    }
    if (n < 2) continue;
    float lo = std::min(crossings[0], crossings[1]);
    float hi = std::max(crossings[0], crossings[1]);
    for (int row = 0; row < 1080; ++row) {
      float y = row * rowScale;
      // A byte per row: more than 255 plates on one row stay at 255.
      if (lo < y && y < hi && slitHits[row] < 255) ++slitHits[row];
    }
  }
}

void testApp::removeDepartedPlates() {
  for (size_t i = 0; i < plates.size();) {
    ImageSet& entry = plates[i];
    if (!entry.grabbed && !entry.movingIn && !isInbox(entry)) {
      entry.plate.clear();
      plates.erase(plates.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
  }
}

bool testApp::isInbox(ImageSet& imageSet) {
  ofVec2f corners[4];
  plateCorners(imageSet.plate, corners);
  for (const ofVec2f& c : corners) {
    if (0 < c.x && c.x < canvasWidth && 0 < c.y && c.y < sceneHeight) return true;
  }
  return false;
}

void testApp::updateFireSound() {
  // It does not loop: while rows stay crossed it plays to its end and starts again.
  bool crossed = std::any_of(slitHits, slitHits + 1080, [](unsigned char n) { return n > 0; });
  bool playing = fireSound.getIsPlaying();
  if (crossed) {
    if (!playing) fireSound.play();
  } else if (playing) {
    fireSound.stop();
    fireSound.setPosition(0);
  }
}

void testApp::drawCanvasAndRibbon() {
  // Transparent parts of the canvas and the ribbon neither show nor write depth.
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GREATER, 0.00001f);
  glPushMatrix();
  // The canvas's left edge at the slit.
  glTranslatef(slitWidth + canvasWidth, 0, 0);
  glColor4f(1, 1, 1, 1);
  canvasFbo.draw(0, 0, canvasWidth, sceneHeight);
  drawRibbon();
  glPopMatrix();
  glDisable(GL_ALPHA_TEST);
}
