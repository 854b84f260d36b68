#include "testApp.h"

WindowPlace windowPlaceForScreen(int sw, int sh) {
  WindowPlace place;
  place.w = static_cast<int>(sw * 0.65);
  place.h = static_cast<int>(sh * 0.65);
  place.x = static_cast<int>((sw - place.w) * 0.5);
  place.y = static_cast<int>((sh - place.h) * 0.5);
  return place;
}

void loadByImage(ofTexture& texture, std::string path) {
  ofImage* image = new ofImage();
  image->loadImage(path);
  int w = static_cast<int>(image->getWidth());
  int h = static_cast<int>(image->getHeight());
  int format = ofGetGlInternalFormat(image->getPixelsRef());
  texture.allocate(w, h, format, true);
  texture.loadData(image->getPixels(), w, h, format);
  image->clear();
  delete image;
}

void testApp::setup() {
  // S1: the window, 0.65 of the screen, centred.
  WindowPlace place = windowPlaceForScreen(ofGetScreenWidth(), ofGetScreenHeight());
  ofSetWindowShape(place.w, place.h);
  ofSetWindowPosition(place.x, place.y);

  // S2: scene constants.
  sceneWidth = 1920;
  sceneHeight = 1080;
  canvasWidth = 960;
  slabY = 540;
  rowScale = 1.0f;
  smokeEnabled = true;

  // S3
  fov = 60;

  // S4
  ofBackground(0, 0, 0, 255);
  ofSetFrameRate(60);

  // S5: asset textures.
  loadByImage(fireTexture, "asset/part/perticle.png");
  loadByImage(closeButton, "asset/view/clost_bt.png");
  loadByImage(saveButton, "asset/view/save_bt.png");
  loadByImage(videoButton, "asset/view/video_bt.png");
  loadByImage(questionButton, "asset/view/question_bt.png");
  loadByImage(instructionsImage, "asset/view/instructions.png");
  loadByImage(questionTitle, "asset/view/question_title.png");
  loadByImage(instructionsTitle, "asset/view/instructions_title.png");

  // S6
  sceneAngle = 0;
  slitWidth = static_cast<int>(sceneHeight * 10 / 1080.0);
  hasCamera = false;

  // S16
  ofSetWindowTitle("Lumivane");
}

void testApp::update() {}

void testApp::draw() {
  float W = static_cast<float>(ofGetWidth());
  float H = static_cast<float>(ofGetHeight());

  // D1: perspective; the plane z = 0 maps one unit to one window pixel, y down.
  ofSetupScreenPerspective(W, H, ofGetOrientation(), true, fov, 1, 10000);

  // D2: the fit of the scene into the window, then its turn about x = 960, z = 0.
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_DEPTH_TEST);
  glPushMatrix();
  glColor4f(1, 1, 1, 1);
  glTranslatef((W - sceneWidth * viewScale) * 0.5f, (H - sceneHeight * viewScale) * 0.5f, 0);
  glScalef(viewScale, viewScale, viewScale);
  glDisable(GL_LIGHTING);
  glPushMatrix();
  glTranslatef(0.5f * sceneWidth, 0.5f * sceneHeight, 0);
  glRotatef(sceneAngle, 0, 1, 0);
  glTranslatef(-0.5f * sceneWidth, -0.5f * sceneHeight, 0);

  // D7: the frame closed; the overlay draws in window pixels.
  glPopMatrix();
  glPopMatrix();
  glDisable(GL_LIGHTING);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_DEPTH_TEST);
}

void testApp::windowResized(int, int h) {
  if (h == 0) return;
  viewScale = h / (sceneHeight * 1.1574074f);
}

void testApp::keyPressed(int) {}

void testApp::keyReleased(int) {}

void testApp::mouseMoved(int, int) {}

void testApp::mouseDragged(int, int, int) {}

void testApp::mousePressed(int, int, int) {}

void testApp::mouseReleased(int, int, int) {}

void testApp::dragEvent(ofDragInfo) {}

void testApp::gotMessage(ofMessage) {}
