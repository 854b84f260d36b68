// The stage's shell: set-up, the frame's steps in order, and the shell's own steps (the
// camera frame, the perspective, the scene's fit and turn, and closing the scene).
#include "testApp.h"

#include <cstring>
#include <string>

WindowPlace windowPlaceForScreen(int sw, int sh) {
  WindowPlace place;
  place.w = static_cast<int>(sw * 0.65);
  place.h = static_cast<int>(sh * 0.65);
  place.x = static_cast<int>((sw - place.w) * 0.5);
  place.y = static_cast<int>((sh - place.h) * 0.5);
  return place;
}

ofFbo::Settings rgbaBuffer(int w, int h, int samples) {
  ofFbo::Settings settings;
  settings.width = w;
  settings.height = h;
  settings.internalformat = GL_RGBA;
  settings.numSamples = samples;
  settings.useDepth = false;
  settings.useStencil = false;
  return settings;
}

void uploadImage(ofTexture& texture, ofImage& image) {
  int w = static_cast<int>(image.getWidth());
  int h = static_cast<int>(image.getHeight());
  int format = ofGetGlInternalFormat(image.getPixelsRef());
  texture.allocate(w, h, format, true);
  texture.loadData(image.getPixels(), w, h, format);
}

void loadByImage(ofTexture& texture, std::string path) {
  ofImage* image = new ofImage();
  image->loadImage(path);
  uploadImage(texture, *image);
  image->clear();
  delete image;
}

void testApp::setup() {
  // The window: 0.65 of the screen, centred.
  WindowPlace place = windowPlaceForScreen(ofGetScreenWidth(), ofGetScreenHeight());
  ofSetWindowShape(place.w, place.h);
  ofSetWindowPosition(place.x, place.y);

  // Scene constants.
  sceneWidth = 1920;
  sceneHeight = 1080;
  canvasWidth = 960;
  slabY = 540;
  rowScale = 1.0f;
  smokeEnabled = true;

  // The canvas, the recorded picture and its twin, all starting transparent.
  canvasFbo.allocate(rgbaBuffer(static_cast<int>(sceneWidth * 0.5f), static_cast<int>(sceneHeight), 8));
  slitFbo.allocate(rgbaBuffer(static_cast<int>(2 * sceneWidth), static_cast<int>(sceneHeight), 0));
  slitBackFbo.allocate(rgbaBuffer(static_cast<int>(sceneWidth), static_cast<int>(sceneHeight), 0));
  slitHead = 0;
  slitColumnFbo.allocate(rgbaBuffer(1, static_cast<int>(sceneHeight), 0));
  fov = 60;
  for (ofFbo* fbo : {&canvasFbo, &slitFbo, &slitBackFbo, &slitColumnFbo}) {
    fbo->begin(true);
    ofClear(0, 0, 0, 0);
    fbo->end();
  }

  ofBackground(0, 0, 0, 255);
  ofSetFrameRate(60);

  // Asset textures.
  loadByImage(fireTexture, "asset/part/perticle.png");
  loadByImage(closeButton, "asset/view/clost_bt.png");
  loadByImage(saveButton, "asset/view/save_bt.png");
  loadByImage(videoButton, "asset/view/video_bt.png");
  loadByImage(questionButton, "asset/view/question_bt.png");
  loadByImage(instructionsImage, "asset/view/instructions.png");
  loadByImage(questionTitle, "asset/view/question_title.png");
  loadByImage(instructionsTitle, "asset/view/instructions_title.png");

  // The scene's turn, the slit's row counters and offset, the camera.
  sceneAngle = 0;
  slitHits = new unsigned char[1080];
  std::memset(slitHits, 0, 1080);
  slitWidth = static_cast<int>(sceneHeight * 10 / 1080.0);
  hasCamera = cameraGrabber.initGrabber(640, 480, true);

  // The sky box list and the random pick; nothing is loaded yet.
  skyboxDir.open("skybox");
  skyboxDir.listDir();
  skyboxIndex = pickSkyboxIndex(skyboxDir.numFiles());
  if (skyboxDir.numFiles() == 0) {
    ofLogWarning("testApp") << "no sky box in the data folder \"skybox\": the scene runs without one";
  }

  // The overlay's programs first, then the slab's and the sky box's.
  setupOverlayPrograms();
  setupScenePrograms();

  // The glass slab, 200 x 1080 x 20 in cells of 100; the light over the scene's centre.
  glassSlab.setup(sceneHeight * 200 / 1080, sceneHeight, 2.0f * slitWidth, 100 * sceneHeight / 1080);
  sceneLight.setPosition(sceneWidth / 2, sceneHeight / 2, sceneHeight / 2);

  // The smoke sprite and the size of new particles.
  float smokeSize = smokeEnabled ? 60.0f : 0.0f;
  smokeSystem.setup("asset/part/smoke.png", ofVec2f(smokeSize, smokeSize));

  setupRibbonMesh();
  // audioIn may run from here on.
  setupAudioInput();

  // The stage starts with the info view shown.
  saveButtonState = 0;
  videoButtonState = 0;
  infoButtonState = 0;
  viewState = 2;
  viewStateEnd = 0;
  autoRotateSpeed = 0;
  rotatingScene = false;

  // Sounds, each played once per start.
  fireSound.loadSound("asset/se/fire.wav", false);
  fireSound.setLoop(false);
  clickSound.loadSound("asset/se/click.wav", false);
  clickSound.setLoop(false);
  overButtonSound.loadSound("asset/se/over_bt.wav", false);
  overButtonSound.setLoop(false);
  overImageSound.loadSound("asset/se/over_img.wav", false);
  overImageSound.setLoop(false);

  loadSkyBox(skyboxIndex);
  ofSetWindowTitle("Lumivane");

  // The background update check.
  versionChecker.checkVersion("QB7_LUMIVANE", "0.98");
}

const std::vector<testApp::FrameStep> testApp::updateSteps = {
    {"automatic turn", &testApp::autoRotate},
    {"plate flights and bends", &testApp::movePlates},
    {"ribbon wave", &testApp::updateRibbonWave},
    {"camera frame", &testApp::updateCamera},
    {"canvas render", &testApp::renderCanvas},
    {"slit column recorded", &testApp::recordSlitColumn},
    {"hover outlines", &testApp::drawHoverOutlines},
    {"slit rows counted", &testApp::countSlitHits},
    {"plates removed", &testApp::removeDepartedPlates},
    {"fire sound", &testApp::updateFireSound},
};

const std::vector<testApp::FrameStep> testApp::drawSteps = {
    {"perspective", &testApp::setupPerspective},
    {"scene fit and turn", &testApp::beginScene},
    {"sky box", &testApp::drawSkyBox},
    {"canvas quad and ribbon", &testApp::drawCanvasAndRibbon},
    {"glass slab", &testApp::drawGlassSlab},
    {"fire and smoke", &testApp::drawFireAndSmoke},
    {"scene closed", &testApp::endScene},
    {"overlay", &testApp::drawTools},
};

void testApp::update() {
  for (const FrameStep& step : updateSteps) (this->*step.run)();
}

void testApp::draw() {
  for (const FrameStep& step : drawSteps) (this->*step.run)();
}

void testApp::updateCamera() {
  if (hasCamera) cameraGrabber.update();
}

void testApp::setupPerspective() {
  ofSetupScreenPerspective(static_cast<float>(ofGetWidth()), static_cast<float>(ofGetHeight()), ofGetOrientation(),
                           true, fov, 1, 10000);
}

void testApp::beginScene() {
  float W = static_cast<float>(ofGetWidth());
  float H = static_cast<float>(ofGetHeight());
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_DEPTH_TEST);
  // The fit: the scene scaled to the window's height and centred in it.
  glPushMatrix();
  glColor4f(1, 1, 1, 1);
  glTranslatef((W - sceneWidth * viewScale) * 0.5f, (H - sceneHeight * viewScale) * 0.5f, 0);
  glScalef(viewScale, viewScale, viewScale);
  sceneLight.enable();
  glDisable(GL_LIGHTING);
  // The turn about the vertical line x = 960, z = 0.
  glPushMatrix();
  glTranslatef(0.5f * sceneWidth, 0.5f * sceneHeight, 0);
  glRotatef(sceneAngle, 0, 1, 0);
  glTranslatef(-0.5f * sceneWidth, -0.5f * sceneHeight, 0);
}

void testApp::endScene() {
  // The slab's translation, the turn, the fit.
  glPopMatrix();
  glPopMatrix();
  glPopMatrix();
  sceneLight.disable();
  glDisable(GL_LIGHTING);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_DEPTH_TEST);
}

void testApp::windowResized(int w, int h) {
  if (h == 0) return;
  viewScale = h / (sceneHeight * 1.1574074f);

  // The dissolve's buffer follows the window's size.
  if (transitionFbo.isAllocated() && transitionFbo.getWidth() == w && transitionFbo.getHeight() == h) return;
  transitionFbo.allocate(rgbaBuffer(w, h, 0));
}

void testApp::exit() {
  // The audio thread writes into the stage; stop it before the stage goes.
  soundStream.close();
}

void testApp::keyReleased(int) {}

void testApp::gotMessage(ofMessage) {}
