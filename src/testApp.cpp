#include "testApp.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "skyboxShaders.h"

// The glass slab: each fragment shows the reflection picture (640 x 480) in the direction
// of the eye ray reflected off the surface, mirrored, with the contrast raised by half.
static const char envmap_vert[] = R"(
varying vec3 r;
void main() {
  vec3 u = normalize(vec3(gl_ModelViewMatrix * gl_Vertex));
  vec3 n = normalize(gl_NormalMatrix * gl_Normal);
  r = normalize(reflect(u, n));
  gl_Position = ftransform();
}
)";

static const char envmap_frag[] = R"(
#extension GL_ARB_texture_rectangle : enable
uniform sampler2DRect envMapTex;
uniform float alpha;
varying vec3 r;
void main() {
  vec2 st = vec2(320.0 - 320.0 * r.x, 240.0 - 480.0 * r.y);
  vec3 c = texture2DRect(envMapTex, st).rgb;
  gl_FragColor = vec4((c - 0.5) * 1.5 + 0.5, alpha);
}
)";

namespace {
// The four corners of a plate's rigid rectangle, in order around it.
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
}  // namespace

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

  // S3: the canvas, the recorded picture and its twin, all starting transparent.
  ofFbo::Settings settings;
  settings.width = static_cast<int>(sceneWidth * 0.5f);
  settings.height = static_cast<int>(sceneHeight);
  settings.internalformat = GL_RGBA;
  settings.numSamples = 8;
  settings.useDepth = false;
  settings.useStencil = false;
  canvasFbo.allocate(settings);
  settings.width = static_cast<int>(sceneWidth);
  settings.numSamples = 0;
  slitFbo.allocate(settings);
  slitBackFbo.allocate(settings);
  fov = 60;
  for (ofFbo* fbo : {&canvasFbo, &slitFbo, &slitBackFbo}) {
    fbo->begin(true);
    ofClear(0, 0, 0, 0);
    fbo->end();
  }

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
  slitHits = new unsigned char[1080];
  std::memset(slitHits, 0, 1080);
  slitWidth = static_cast<int>(sceneHeight * 10 / 1080.0);
  hasCamera = cameraGrabber.initGrabber(640, 480, true);

  // S7: the sky box list and the random pick; nothing is loaded yet.
  skyboxDir.open("skybox");
  skyboxDir.listDir();
  skyboxIndex = pickSkyboxIndex(skyboxDir.numFiles());
  if (skyboxDir.numFiles() == 0) {
    ofLogWarning("testApp") << "no sky box in the data folder \"skybox\": the scene runs without one";
  }

  // S8: the slab's program, then the sky box's.
  envMapShader.setupShaderFromSource(GL_FRAGMENT_SHADER, envmap_frag);
  envMapShader.setupShaderFromSource(GL_VERTEX_SHADER, envmap_vert);
  envMapShader.linkProgram();
  skyBox.setup(skybox_frag, skybox_vert);

  // S9: the glass slab, 200 x 1080 x 20 in cells of 100; the light over the scene's centre.
  glassSlab.setup(sceneHeight * 200 / 1080, sceneHeight, 2.0f * slitWidth, 100 * sceneHeight / 1080);
  sceneLight.setPosition(sceneWidth / 2, sceneHeight / 2, sceneHeight / 2);

  // S10: the smoke sprite and the size of new particles.
  float smokeSize = smokeEnabled ? 60.0f : 0.0f;
  smokeSystem.setup("asset/part/smoke.png", ofVec2f(smokeSize, smokeSize));

  // S14: sounds, each played once per start.
  fireSound.loadSound("asset/se/fire.wav", false);
  fireSound.setLoop(false);
  clickSound.loadSound("asset/se/click.wav", false);
  clickSound.setLoop(false);
  overButtonSound.loadSound("asset/se/over_bt.wav", false);
  overButtonSound.setLoop(false);
  overImageSound.loadSound("asset/se/over_img.wav", false);
  overImageSound.setLoop(false);

  // S15: the sky box picked in S7.
  loadSkyBox(skyboxIndex);

  // S16
  ofSetWindowTitle("Lumivane");
}

void testApp::update() {
  // U2: fly-ins, then every plate's glide and bend.
  for (ImageSet& entry : plates) {
    if (entry.movingIn) {
      float now = ofGetElapsedTimef();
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

  // U4: the newest camera frame.
  if (hasCamera) cameraGrabber.update();

  // U5: state for the off-screen passes.
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_ALPHA_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

  // U6: the canvas.
  canvasFbo.begin(true);
  ofClear(0, 0, 0, 0);
  bool anyHovered = false;
  for (ImageSet& entry : plates) {
    drawPlate(entry);
    anyHovered = anyHovered || entry.hovered;
  }
  canvasFbo.end();
  glColor4f(1, 1, 1, 1);

  // U7: last frame's picture one pixel to the left, the canvas's slit column at the right.
  slitFbo.begin(true);
  ofClear(0, 0, 0, 0);
  slitBackFbo.draw(-1, 0, sceneWidth, sceneHeight);
  canvasFbo.draw(sceneWidth - 1, 0, canvasWidth, sceneHeight);
  slitFbo.end();
  slitBackFbo.begin(true);
  ofClear(0, 0, 0, 0);
  slitFbo.draw(0, 0, sceneWidth, sceneHeight);
  slitBackFbo.end();

  // U8: hover outlines land in the canvas after the slit step, so they are never recorded.
  if (anyHovered) {
    canvasFbo.begin(true);
    for (ImageSet& entry : plates) {
      drawPlate(entry);
      if (entry.hovered) entry.plate.draw(1);
    }
    canvasFbo.end();
  }

  // U9: slit rows crossed, then removal of plates that have left the canvas.
  bool hit = countSlitHits();
  for (size_t i = 0; i < plates.size();) {
    ImageSet& entry = plates[i];
    if (!entry.grabbed && !entry.movingIn && !isInbox(entry)) {
      entry.plate.clear();
      plates.erase(plates.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
  }

  // U10: the fire sound plays while rows are crossed; it does not loop.
  bool playing = fireSound.getIsPlaying();
  if (hit) {
    if (!playing) fireSound.play();
  } else if (playing) {
    fireSound.stop();
    fireSound.setPosition(0);
  }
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

bool testApp::countSlitHits() {
  std::memset(slitHits, 0, 1080);
  bool hit = false;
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
      if (lo < y && y < hi) {
        // A byte per row: more than 255 plates on one row stay at 255.
        if (slitHits[row] < 255) ++slitHits[row];
        hit = true;
      }
    }
  }
  return hit;
}

bool testApp::isInbox(ImageSet& imageSet) {
  ofVec2f corners[4];
  plateCorners(imageSet.plate, corners);
  for (const ofVec2f& c : corners) {
    if (0 < c.x && c.x < canvasWidth && 0 < c.y && c.y < sceneHeight) return true;
  }
  return false;
}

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
  sceneLight.enable();
  glDisable(GL_LIGHTING);
  glPushMatrix();
  glTranslatef(0.5f * sceneWidth, 0.5f * sceneHeight, 0);
  glRotatef(sceneAngle, 0, 1, 0);
  glTranslatef(-0.5f * sceneWidth, -0.5f * sceneHeight, 0);

  // D3: the sky box at the scene's centre, upside down for the y-down scene, turning once
  // in 180 s; it writes no depth, so everything after it lies in front.
  glPushMatrix();
  glTranslatef(sceneWidth / 2, sceneHeight / 2, 0);
  glScalef(100, 100, 100);
  glRotatef(180, 0, 0, 1);
  glRotatef(-2 * ofGetElapsedTimef(), 0, 1, 0);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  if (skyboxDir.numFiles() > 0) skyBox.draw();
  glDepthMask(GL_TRUE);
  glEnable(GL_DEPTH_TEST);
  glPopMatrix();

  // D4: the canvas quad, its left edge at the slit; transparent parts write no depth.
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GREATER, 0.00001f);
  glPushMatrix();
  glTranslatef(slitWidth + canvasWidth, 0, 0);
  glColor4f(1, 1, 1, 1);
  canvasFbo.draw(0, 0, canvasWidth, sceneHeight);
  glPopMatrix();
  glDisable(GL_ALPHA_TEST);

  // D5: the glass slab, its right face on the slit line; the inner far faces faintly, then
  // the near outer faces over them. Its translation frame stays for D6.
  glPushMatrix();
  glTranslatef(canvasWidth, slabY, 0);
  glPushMatrix();
  glRotatef(90, 0, 1, 0);
  glDepthMask(GL_FALSE);
  envMapShader.begin();
  envMapShader.setUniformTexture("envMapTex", hasCamera ? cameraGrabber.getTextureReference() : cameraFallback, 1);
  glEnable(GL_LIGHTING);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_FRONT);
  envMapShader.setUniform1f("alpha", 0.1f);
  glassSlab.draw();
  glCullFace(GL_BACK);
  envMapShader.setUniform1f("alpha", 0.5f);
  glassSlab.draw();
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glDisable(GL_LIGHTING);
  envMapShader.end();
  glDepthMask(GL_TRUE);
  glPopMatrix();

  // D6: smoke and fire on the crossed slit rows, in front of everything, turned back by the
  // scene's angle so that they face the viewer.
  glDisable(GL_DEPTH_TEST);
  glPushMatrix();
  glTranslatef(slitWidth, 0, 0);
  glRotatef(-sceneAngle, 0, 1, 0);
  glTranslatef(0, -slabY, 0);
  glScalef(rowScale, rowScale, rowScale);
  emitSmoke(smokeSystem, slitHits);
  smokeSystem.run();
  glColor4f(1, 1, 1, 1);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ONE);
  for (int row = 0; row < 1080; ++row) {
    if (slitHits[row] == 0) continue;
    int g = fireSize(slitHits[row]);
    if (g > 5) {
      glPushMatrix();
      glTranslatef(0, static_cast<float>(row), 0);
      glRotatef(static_cast<float>(rand() % 360), 0, 0, 1);
      fireTexture.draw(static_cast<float>(-g), static_cast<float>(-g), 2.0f * g, 2.0f * g);
      glPopMatrix();
    }
  }
  glPopMatrix();
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_DEPTH_TEST);

  // D7: the frame closed; the overlay draws in window pixels.
  glPopMatrix();
  glPopMatrix();
  glPopMatrix();
  sceneLight.disable();
  glDisable(GL_LIGHTING);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_DEPTH_TEST);
}

void testApp::windowResized(int, int h) {
  if (h == 0) return;
  viewScale = h / (sceneHeight * 1.1574074f);
}

void testApp::keyPressed(int key) {
  // The arrow keys step through the sky boxes in every view state.
  if (key == 356) {
    loadSkyBox(skyboxIndex + 1);
  } else if (key == 358) {
    loadSkyBox(skyboxIndex - 1);
  }
}

void testApp::keyReleased(int) {}

void testApp::mouseMoved(int, int) {}

void testApp::mouseDragged(int, int, int) {}

void testApp::mousePressed(int, int, int) {}

void testApp::mouseReleased(int, int, int) {}

void testApp::dragEvent(ofDragInfo) {}

void testApp::gotMessage(ofMessage) {}

void testApp::loadSkyBox(int index) {
  int count = skyboxDir.numFiles();
  if (count == 0) return;  // no sky box: set-up has said so
  skyboxIndex = wrapSkyboxIndex(index, count);
  std::string folder = skyboxDir.getPath(skyboxIndex);
  skyBox.load(folder);
  if (!hasCamera) {
    // The slab reflects the sky's front face. An unreadable face leaves the texture empty,
    // and the slab then reflects black.
    cameraFallback.clear();
    ofImage front;
    front.loadImage(folder + "/front.jpg");
    front.resize(640, 480);
    int w = static_cast<int>(front.getWidth());
    int h = static_cast<int>(front.getHeight());
    int format = ofGetGlInternalFormat(front.getPixelsRef());
    cameraFallback.allocate(w, h, format, true);
    cameraFallback.loadData(front.getPixels(), w, h, format);
    front.clear();
  }
}

int wrapSkyboxIndex(int index, int count) {
  if (index > count - 1) return 0;
  if (index < 0) return count - 1;
  return index;
}

int pickSkyboxIndex(int count) {
  if (count <= 0) return 0;
  return rand() % count;
}

int fireSize(int rowHits) {
  int r = rand() % 10;
  int f = r > 8 ? rand() % 20 : r + 3;
  return rowHits * f;
}

void emitSmoke(vxPerticleSystem& smoke, const unsigned char* rowHits) {
  for (int row = 0; row < 1080; ++row) {
    if (rowHits[row] == 0) continue;
    int live = static_cast<int>(smoke.particles.size());
    if (rand() % (live + 1) == 0) {
      smoke.particles.push_back(
          new vxPerticle(ofVec3f(0, static_cast<float>(row), 0), &smoke.spriteImage, smoke.particleSize));
    }
  }
}
