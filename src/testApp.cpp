#include "testApp.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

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

// Classic three-dimensional gradient noise, about -1 to 1. Each fragment program of the
// overlay carries its own copy. Lattice values are hashed by the permutation polynomial
// (34x² + x) mod 289; a hash picks a point of a 7 × 7 grid folded onto the octahedron
// |x| + |y| + |z| = 0.5, normalised with the first-order Taylor form of 1/sqrt(r) about
// r = 0.7; the eight corner ramps are blended with the quintic fade.
const std::string cnoise_glsl = R"(
float mod289(float x) { return x - floor(x * (1.0 / 289.0)) * 289.0; }
vec3 mod289(vec3 x) { return x - floor(x * (1.0 / 289.0)) * 289.0; }
float permute(float x) { return mod289((x * 34.0 + 1.0) * x); }

vec3 latticeGradient(float hash) {
  float gx = fract(hash * (1.0 / 7.0)) - 0.5;
  float gy = fract(floor(hash * (1.0 / 7.0)) * (1.0 / 7.0)) - 0.5;
  float gz = 0.5 - abs(gx) - abs(gy);
  if (gz < 0.0) {
    gx -= step(0.0, gx) - 0.5;
    gy -= step(0.0, gy) - 0.5;
  }
  vec3 g = vec3(gx, gy, gz);
  return g * (1.79284291400159 - 0.85373472095314 * dot(g, g));
}

float cornerRamp(vec3 corner, vec3 offset) {
  float hash = permute(permute(permute(corner.x) + corner.y) + corner.z);
  return dot(latticeGradient(hash), offset);
}

float cnoise(vec3 P) {
  vec3 cell = floor(P);
  vec3 f = P - cell;
  vec3 i0 = mod289(cell);
  vec3 i1 = mod289(cell + 1.0);
  float n000 = cornerRamp(vec3(i0.x, i0.y, i0.z), f);
  float n100 = cornerRamp(vec3(i1.x, i0.y, i0.z), f - vec3(1.0, 0.0, 0.0));
  float n010 = cornerRamp(vec3(i0.x, i1.y, i0.z), f - vec3(0.0, 1.0, 0.0));
  float n110 = cornerRamp(vec3(i1.x, i1.y, i0.z), f - vec3(1.0, 1.0, 0.0));
  float n001 = cornerRamp(vec3(i0.x, i0.y, i1.z), f - vec3(0.0, 0.0, 1.0));
  float n101 = cornerRamp(vec3(i1.x, i0.y, i1.z), f - vec3(1.0, 0.0, 1.0));
  float n011 = cornerRamp(vec3(i0.x, i1.y, i1.z), f - vec3(0.0, 1.0, 1.0));
  float n111 = cornerRamp(vec3(i1.x, i1.y, i1.z), f - vec3(1.0, 1.0, 1.0));
  vec3 u = f * f * f * (f * (f * 6.0 - 15.0) + 10.0);
  float nx00 = mix(n000, n100, u.x);
  float nx10 = mix(n010, n110, u.x);
  float nx01 = mix(n001, n101, u.x);
  float nx11 = mix(n011, n111, u.x);
  float nxy0 = mix(nx00, nx10, u.y);
  float nxy1 = mix(nx01, nx11, u.y);
  return 2.2 * mix(nxy0, nxy1, u.z);
}
)";

// The vertex's own x and y go to the fragments: pixel positions in the picture (rollover)
// or in the window (dissolve).
const std::string rollover_vert = R"(
varying vec2 pos;
void main() {
  pos = gl_Vertex.xy;
  gl_Position = ftransform();
}
)";

// The picture's shape filled with coloured noise that changes every frame, fully opaque.
const std::string rollover_frag = "#extension GL_ARB_texture_rectangle : enable\n" + cnoise_glsl + R"(
uniform sampler2DRect src;
uniform float time;
varying vec2 pos;
void main() {
  vec4 c = texture2DRect(src, pos);
  if (c.a > 0.0) {
    float t = time * 1000.0;
    c = vec4(clamp(cnoise(vec3(pos.x, pos.y, t)) + 0.5, 0.0, 1.0),
             clamp(cnoise(vec3(pos.x, pos.y, t + 500.0)) + 0.5, 0.0, 1.0),
             clamp(cnoise(vec3(pos.x, pos.y, t + 1000.0)) + 0.5, 0.0, 1.0), 1.0);
  }
  gl_FragColor = c;
}
)";

const std::string transition_vert = rollover_vert;

// The window in bands 5 pixels high, laid end to end along one line of noise: the buffer
// shows where the noise is below alpha.
const std::string transition_frag = "#extension GL_ARB_texture_rectangle : enable\n" + cnoise_glsl + R"(
uniform sampler2DRect src;
uniform float time;
uniform float alpha;
uniform float width;
varying vec2 pos;
void main() {
  vec4 c = texture2DRect(src, pos);
  float p2 = floor(pos.y / 5.0);
  float frameLost = (cnoise(vec3((pos.x + width * p2) * 0.002, time * 0.001, 0.0)) + 1.0) * 0.5;
  gl_FragColor = frameLost < alpha ? c : vec4(0.0);
}
)";

namespace {
// A colour buffer of w × h with alpha, without depth or stencil.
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

// The image's pixels into a rectangle texture of its own size and channels.
void uploadImage(ofTexture& texture, ofImage& image) {
  int w = static_cast<int>(image.getWidth());
  int h = static_cast<int>(image.getHeight());
  int format = ofGetGlInternalFormat(image.getPixelsRef());
  texture.allocate(w, h, format, true);
  texture.loadData(image.getPixels(), w, h, format);
}
}  // namespace

bool plateContains(const vxDrag2DPlate& plate, ofVec2f p) {
  ofVec2f corners[4];
  plateCorners(plate, corners);
  int winding = 0;
  for (int k = 0; k < 4; ++k) {
    const ofVec2f& a = corners[k];
    const ofVec2f& b = corners[(k + 1) % 4];
    bool aBelow = a.y >= p.y, bBelow = b.y >= p.y;
    if (aBelow == bBelow) continue;
    bool counts;
    if (a.x >= p.x && b.x >= p.x)
      counts = true;
    else if (a.x < p.x && b.x < p.x)
      counts = false;
    else
      counts = b.x + (p.y - b.y) * (a.x - b.x) / (a.y - b.y) >= p.x;
    if (counts) winding += bBelow ? -1 : 1;
  }
  return winding != 0;
}

int intersect3D_RayTriangle(ofVec3f P0, ofVec3f P1, ofVec3f V0, ofVec3f V1, ofVec3f V2, ofVec3f* I) {
  ofVec3f u = V1 - V0;
  ofVec3f v = V2 - V0;
  ofVec3f n = u.cross(v);
  if (n.x == 0 && n.y == 0 && n.z == 0) return -1;

  ofVec3f dir = P1 - P0;
  ofVec3f w0 = P0 - V0;
  float a = -n.dot(w0);
  float b = n.dot(dir);
  if (std::fabs(static_cast<double>(b)) < 1e-8) return a == 0 ? 2 : 0;

  // The whole line is intersected, also behind P0 and beyond P1.
  float r = a / b;
  *I = P0 + dir * r;

  float uu = u.dot(u), uv = u.dot(v), vv = v.dot(v);
  ofVec3f w = *I - V0;
  float wu = w.dot(u), wv = w.dot(v);
  float den = uv * uv - uu * vv;
  float p = (uv * wv - vv * wu) / den;
  if (p < 0 || p > 1) return 0;
  float q = (uv * wu - uu * wv) / den;
  if (q < 0 || p + q > 1) return 0;
  return 1;
}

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
  uploadImage(texture, *image);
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
  canvasFbo.allocate(rgbaBuffer(static_cast<int>(sceneWidth * 0.5f), static_cast<int>(sceneHeight), 8));
  ofFbo::Settings recording = rgbaBuffer(static_cast<int>(sceneWidth), static_cast<int>(sceneHeight), 0);
  slitFbo.allocate(recording);
  slitBackFbo.allocate(recording);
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

  // S8: the overlay's programs first. A program that fails is logged and never used.
  rolloverShader.setupShaderFromSource(GL_FRAGMENT_SHADER, rollover_frag);
  rolloverShader.setupShaderFromSource(GL_VERTEX_SHADER, rollover_vert);
  rolloverShader.linkProgram();
  transitionShader.setupShaderFromSource(GL_FRAGMENT_SHADER, transition_frag);
  transitionShader.setupShaderFromSource(GL_VERTEX_SHADER, transition_vert);
  transitionShader.linkProgram();

  // S8, continued: the slab's program, then the sky box's.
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

  // S11: the ribbon mesh.
  setupRibbonMesh();

  // S12: audio input; audioIn may run from here on.
  setupAudioInput();

  // S13: the stage starts with the info view shown.
  saveButtonState = 0;
  videoButtonState = 0;
  infoButtonState = 0;
  viewState = 2;
  viewStateEnd = 0;
  autoRotateSpeed = 0;
  rotatingScene = false;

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

  // S17: the background update check.
  versionChecker.checkVersion("QB7_LUMIVANE", "0.98");
}

void testApp::update() {
  // U1: the scene turns by itself while the info view is up.
  autoRotate();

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

  // U3: the latest onset into the history, the history along the ribbon.
  updateRibbonWave();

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
  // D4, second half: the ribbon flows out of the slit to the left.
  drawRibbon();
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
  drawTools();
}

void testApp::windowResized(int w, int h) {
  if (h == 0) return;
  viewScale = h / (sceneHeight * 1.1574074f);

  // The dissolve's buffer follows the window's size.
  if (transitionFbo.isAllocated() && transitionFbo.getWidth() == w && transitionFbo.getHeight() == h) return;
  transitionFbo.allocate(rgbaBuffer(w, h, 0));
}

void testApp::keyPressed(int key) {
  switch (key) {
    case 'S':
    case 's':
      saveImage();
      // Closing step: the info view fades out, without the click sound.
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

void testApp::keyReleased(int) {}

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
    sceneAngle += x - rotateLastX;
    rotateLastX = static_cast<float>(x);
    return;
  }
  for (size_t i = plates.size(); i-- > 0;) {
    if (plates[i].grabbed) plates[i].plate.drag(canvasMouse.x, canvasMouse.y, true);
  }
}

void testApp::mousePressed(int x, int y, int button) {
  mouseMoved(x, y);
  if (viewState == 1) {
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
  ofVec2f pos = convertInserterPos(dragInfo.position.x, dragInfo.position.y, canvasWidth * 0.5f);
  // The longest side of a dropped picture on its plate: 672.
  unsigned maxSize = static_cast<unsigned>(canvasWidth * 0.7f);
  for (const std::string& path : dragInfo.files) {
    std::string ext = GetExtension(path);
    if (ext != "png" && ext != "jpg" && ext != "jpeg" && ext != "gif" && ext != "tga") continue;
    ImageSet entry;
    float angle = startAngle();
    entry.plate.setup(path, pos, angle, maxSize, 20);
    if (!entry.plate.meshReady) {
      entry.plate.clear();
      continue;
    }
    if (!isInbox(entry)) startFlyIn(entry, pos);
    plates.push_back(entry);
  }
  mouseReleased(static_cast<int>(dragInfo.position.x), static_cast<int>(dragInfo.position.y), 0);
}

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
    uploadImage(cameraFallback, front);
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

void testApp::addCameraPlate() {
  if (!hasCamera) return;
  float W = static_cast<float>(ofGetWidth());
  float x = convertInserterPos(static_cast<float>(W * 0.8), 0, canvasWidth * 0.5f).x;
  ImageSet entry;
  float angle = startAngle();
  int w = static_cast<int>(canvasWidth * 0.6f);
  int h = static_cast<int>(canvasWidth * 480 * 0.6f / 640);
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
  entry.moveEndTime = ofGetElapsedTimef() + 0.333f;
  entry.moveStart = start;
  entry.moveTarget.set(canvasWidth * 0.5f, sceneHeight * 0.5f);
}

float testApp::startAngle() {
  float turn = (std::rand() % 20000) * 0.0001f - 1;
  return static_cast<float>(turn * 10.0 / 180.0 * PI);
}

ofVec2f testApp::CALC_CROSS_POINT3D(float x, float y) {
  float W = static_cast<float>(ofGetWidth());
  float H = static_cast<float>(ofGetHeight());
  float D = static_cast<float>((H * 0.5) / std::tan(fov / 360.0 * PI));
  float A = static_cast<float>(sceneAngle / 180 * PI);

  ofVec3f P0(x, y, 0);
  ofVec3f P1(W * 0.5f, H * 0.5f, D);
  float half = W / 2;
  ofVec3f V0(half, 0, 0);
  ofVec3f V1(static_cast<float>(half - half * std::cos(static_cast<double>(A))), H / 2, half * std::sin(A));
  ofVec3f V2(static_cast<float>(half + half * std::cos(static_cast<double>(A))), H, -half * std::sin(A));
  // Wherever the hit lies in the plane, it counts.
  intersect3D_RayTriangle(P0, P1, V0, V1, V2, &crossPoint);

  if (std::fabs(static_cast<double>(crossPoint.z)) < 1e-8) return ofVec2f(crossPoint.x, crossPoint.y);

  while (sceneAngle < 0) sceneAngle += 360;
  while (sceneAngle >= 360) sceneAngle -= 360;
  float dx = crossPoint.x - half;
  float sign;
  if (90 < sceneAngle && sceneAngle < 270)
    sign = dx > 0 ? -1.f : 1.f;
  else
    sign = dx < 0 ? -1.f : 1.f;
  return ofVec2f(half + sign * std::sqrt(dx * dx + crossPoint.z * crossPoint.z), crossPoint.y);
}

ofVec2f testApp::canvasFromCrossPoint(ofVec2f cross) {
  float W = static_cast<float>(ofGetWidth());
  float H = static_cast<float>(ofGetHeight());
  return ofVec2f((cross.x - (W - sceneWidth * viewScale) * 0.5f) / viewScale - (slitWidth + canvasWidth),
                 (cross.y - (H - sceneHeight * viewScale) * 0.5f) / viewScale);
}

ofVec2f testApp::convertInserterPos(float x, float y, float margin) {
  ofVec2f pos = canvasFromCrossPoint(CALC_CROSS_POINT3D(x, y));
  float W = static_cast<float>(ofGetWidth());

  // Beyond the horizon of a receding half the line of sight meets the plane behind the
  // eye; such a hit becomes the far end of the half on the window position's side.
  float A = sceneAngle;
  float z = crossPoint.z;
  bool right = x > W * 0.5f;
  bool left = x < W * 0.5f;
  bool zNegativeOnRight = (0 < A && A < 90) || (180 < A && A < 270);
  bool accepted = zNegativeOnRight ? (right && z < 0) || (left && z > 0) : (right && z > 0) || (left && z < 0);
  if (!accepted) {
    bool canvasHalfOnLeft = (90 < A && A < 180) || (180 < A && A < 270);
    bool farEndIsCanvas = canvasHalfOnLeft ? !right : right;
    pos.x = farEndIsCanvas ? canvasWidth + margin : -margin;
  }
  pos.x = std::min(std::max(pos.x, -margin), canvasWidth + margin);
  pos.y = std::min(std::max(pos.y, -margin), sceneHeight + margin);
  return pos;
}

void testApp::saveImage() {
  ofFileDialogResult result = ofSystemSaveDialog("quorbit.png", "Save your Long Slit!");
  if (!result.bSuccess) return;

  ofFbo composite;
  ofFbo::Settings settings = rgbaBuffer(static_cast<int>(sceneWidth * 0.5f + sceneWidth), static_cast<int>(sceneHeight), 0);
  composite.allocate(settings);
  ofPixels pixels;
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
  ofImage image;
  image.setFromPixels(pixels);
  image.saveImage(result.getPath(), 0);
  image.clear();
  pixels.clear();
}

void testApp::exit() {
  // The audio thread writes into the stage; stop it before the stage goes.
  soundStream.close();
}

namespace {
// Frames of one buffer kept in leftIn and rightIn: the size the stream is opened with.
const int audioBufferSize = 512;
}  // namespace

// The onset is handed to the main thread without a lock.
static_assert(std::atomic<float>::is_always_lock_free);

// Level followers of audioIn, for the whole run: the slow level and the fast one.
float vv = 0;
float vv2 = 0;

void testApp::setupRibbonMesh() {
  ribbonSegments = 500;
  ribbonVerts = new float[6 * ribbonSegments];
  ribbonTexCoords = new float[4 * ribbonSegments];
  ribbonColors = new float[8 * ribbonSegments];
  for (int i = 0; i < ribbonSegments; ++i) {
    float t = i / 500.0f;
    float x = 5 * (t * sceneWidth);
    // Beyond the canvas width the segments spread out more and more.
    if (x > canvasWidth) x = x + i * (x - canvasWidth) / 500;
    float u = sceneWidth - t * sceneWidth;
    float a = t <= 0.75f ? 1.0f : (t - 0.75f) * (-4) + 1;
    const float verts[6] = {x, 0, 0, x, sceneHeight, 0};
    const float texCoords[4] = {u, 0, u, sceneHeight};
    const float colors[8] = {1, 1, 1, a, 1, 1, 1, a};
    std::copy(verts, verts + 6, ribbonVerts + 6 * i);
    std::copy(texCoords, texCoords + 4, ribbonTexCoords + 4 * i);
    std::copy(colors, colors + 8, ribbonColors + 8 * i);
  }
}

void testApp::setupAudioInput() {
  leftIn = new float[audioBufferSize]();
  rightIn = new float[audioBufferSize]();
  levelHistory = new float[ribbonSegments]();
  levelHistoryPos = 0;
  onsetLevel.store(0, std::memory_order_relaxed);
  soundStream.setup(this, 0, 2, 44100, audioBufferSize, 4);
}

void testApp::updateRibbonWave() {
  levelHistory[levelHistoryPos] = onsetLevel.load(std::memory_order_relaxed);
  // From the oldest entry at the far end to the newest at the slit.
  int r = levelHistoryPos + 1;
  if (r == ribbonSegments) r = 0;
  for (int k = ribbonSegments - 1; k >= 0; --k) {
    float v = std::clamp(levelHistory[r] * 250, -150.0f, 150.0f);
    float x = ribbonVerts[6 * k];
    float z;
    if (x < slitWidth) {
      z = 0;
    } else if (x - slitWidth < 100) {
      z = v * (x - slitWidth) / 100;
    } else {
      z = v;
    }
    ribbonVerts[6 * k + 2] = z;
    ribbonVerts[6 * k + 5] = z;
    if (++r == ribbonSegments) r = 0;
  }
  if (++levelHistoryPos == ribbonSegments) levelHistoryPos = 0;
}

void testApp::drawRibbon() {
  glScalef(-1, 1, 1);
  ofTexture& recorded = slitFbo.getTextureReference();
  recorded.bind();
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glTexCoordPointer(2, GL_FLOAT, 0, ribbonTexCoords);
  glVertexPointer(3, GL_FLOAT, 0, ribbonVerts);
  glColorPointer(4, GL_FLOAT, 0, ribbonColors);
  // The vertex alpha fades the last quarter of the picture out.
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 2 * ribbonSegments);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  recorded.unbind();
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  glColor4f(1, 1, 1, 1);
}

void testApp::audioIn(float* input, int bufferSize, int nChannels) {
  // Left and right are the first two channels of each frame.
  if (bufferSize < 1 || nChannels < 2) return;
  float sum = 0;
  for (int i = 0; i < bufferSize; ++i) {
    float l = input[i * nChannels] * 0.5f;
    float r = input[i * nChannels + 1] * 0.5f;
    if (i < audioBufferSize) {
      leftIn[i] = l;
      rightIn[i] = r;
    }
    sum = (sum + l * l) + r * r;
  }
  float rms = std::sqrt(sum / (2 * bufferSize));
  // Samples that are no numbers would spoil the slow level for the rest of the run.
  if (!std::isfinite(rms)) return;
  double d = rms - vv;
  vv2 = static_cast<float>(vv + 0.07 * d);
  vv = static_cast<float>(vv + 0.01 * d);
  // Before the first sound both levels are 0: no onset, rather than 0 / 0.
  float onset = vv == 0 ? 0.0f : (vv2 - vv) / vv;
  onsetLevel.store(onset, std::memory_order_relaxed);
}

namespace {
// The info view's sheet: translucent yellow-green.
void setSheetColor() { glColor4f(0.682352f, 1, 0, 0.7f); }
}  // namespace

int overlayWidth(int windowWidth) { return windowWidth >= 854 ? windowWidth : 853; }

int overlayHeight(int windowHeight) { return windowHeight >= 481 ? windowHeight : 480; }

float viewFade(int viewState, float viewStateEnd, float now) {
  if (viewState == 3) return viewStateEnd - now;
  if (viewState == 0) return static_cast<float>(1.0 - (viewStateEnd - now));
  return 0;
}

ofVec2f fitPicture(float iw, float ih, float aw, float ah) {
  if (iw <= 0 || ih <= 0) return ofVec2f(0, 0);
  float w, h;
  if (iw / ih > aw / ah) {
    w = aw > iw ? iw : aw;
    h = ih * w / iw;
  } else {
    h = ah > ih ? ih : ah;
    w = iw * h / ih;
  }
  return ofVec2f(w, h);
}

bool insideOpenBox(double x, double y, double left, double top, double w, double h) {
  return left < x && x < left + w && top < y && y < top + h;
}

void testApp::autoRotate() {
  if (viewState == 1) {
    autoRotateSpeed = std::max(0.0f, autoRotateSpeed - 0.001f);
  } else {
    autoRotateSpeed += 0.001f;
    if (autoRotateSpeed > 0.17) autoRotateSpeed = 0.17f;
  }
  sceneAngle += autoRotateSpeed;
}

void testApp::drawTools() { drawTools(ofGetWidth(), ofGetHeight(), ofGetElapsedTimef()); }

void testApp::drawTools(int windowWidth, int windowHeight, float now) {
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_DEPTH_TEST);
  float ow = static_cast<float>(overlayWidth(windowWidth));
  float oh = static_cast<float>(overlayHeight(windowHeight));

  // The frame in which a fade ends is drawn in the new state.
  stepViewState(now);

  if (viewState == 2) {
    setSheetColor();
    ofRect(0, 0, ow, oh);
    drawInfoView(ow, oh);
    return;
  }

  float b = viewFade(viewState, viewStateEnd, now);
  glColor4f(1, 1, 1, 1 - b);
  struct Button {
    ofTexture& picture;
    float x;
    int state;
    bool shown;
  };
  Button buttons[] = {{questionButton, 20, infoButtonState, true},
                      {saveButton, ow - 457, saveButtonState, true},
                      {videoButton, ow - 233, videoButtonState, hasCamera}};
  for (Button& button : buttons) {
    if (!button.shown) continue;
    if (button.state == 1) {
      drawRollover(button.picture, button.x, 20);
      glColor4f(1, 1, 1, 1 - b);
    } else {
      button.picture.draw(button.x, 20);
    }
  }
  questionTitle.draw(70, 20);
  glColor4f(1, 1, 1, 1);

  if (viewState != 0 && viewState != 3) return;

  // The dissolve: the info view goes into the buffer premultiplied, with its coverage in
  // alpha, and shows where the noise lies below b.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  transitionFbo.begin(true);
  ofClear(0, 0, 0, 0);
  setSheetColor();
  ofRect(0, 0, ow, oh);
  drawInfoView(ow, oh);
  transitionFbo.end();
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  if (transitionShader.isLoaded()) {
    transitionShader.begin();
    transitionShader.setUniformTexture("src", transitionFbo, 0);
    transitionShader.setUniform1f("time", now);
    transitionShader.setUniform1f("alpha", b);
    transitionShader.setUniform1f("width", static_cast<float>(windowWidth));
    glPushMatrix();
    glBegin(GL_QUADS);
    glVertex2i(0, 0);
    glVertex2i(windowWidth, 0);
    glVertex2i(windowWidth, windowHeight);
    glVertex2i(0, windowHeight);
    glEnd();
    glPopMatrix();
    transitionShader.end();
  } else {
    // Without its program the dissolve is a plain cross-fade.
    glColor4f(b, b, b, b);
    transitionFbo.draw(0, 0);
    glColor4f(1, 1, 1, 1);
  }
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void testApp::drawInfoView(float width, float height) {
  glColor4f(1, 1, 1, 1);
  if (infoButtonState == 1) {
    drawRollover(closeButton, 20, 20);
  } else {
    closeButton.draw(20, 20);
  }
  instructionsTitle.draw(120, 20);
  ofVec2f size = fitPicture(instructionsImage.getWidth(), instructionsImage.getHeight(), width - 130, height - 160);
  instructionsImage.draw(65, 80, size.x, size.y);
}

void testApp::drawRollover(ofTexture& picture, float x, float y) {
  // Without its program the picture is drawn as it is.
  if (!rolloverShader.isLoaded()) {
    picture.draw(x, y);
    return;
  }
  int w = static_cast<int>(picture.getWidth());
  int h = static_cast<int>(picture.getHeight());
  rolloverShader.begin();
  rolloverShader.setUniformTexture("src", picture, 0);
  rolloverShader.setUniform1f("time", ofGetElapsedTimef());
  glPushMatrix();
  glTranslatef(x, y, 0);
  glBegin(GL_QUADS);
  glVertex2i(0, 0);
  glVertex2i(w, 0);
  glVertex2i(w, h);
  glVertex2i(0, h);
  glEnd();
  glPopMatrix();
  rolloverShader.end();
}

void testApp::stepViewState(float now) {
  if (viewState == 3 && now > viewStateEnd) viewState = 1;
  if (viewState == 0 && now > viewStateEnd) viewState = 2;
}

void testApp::closeInfoView(bool click) {
  if (viewState != 2) return;
  if (click) clickSound.play();
  infoButtonState = 1;
  viewStateEnd = ofGetElapsedTimef() + 1;
  viewState = 3;
}

void testApp::hoverButtons(int x, int y) {
  double ow = overlayWidth(ofGetWidth());
  // The info box has the close button's size: the question button sits at the same corner.
  struct Box {
    int& state;
    double left;
    ofTexture& picture;
    bool exists;
  };
  Box boxes[] = {{videoButtonState, ow - 233, videoButton, hasCamera},
                 {saveButtonState, ow - 457, saveButton, true},
                 {infoButtonState, 20, closeButton, true}};
  for (Box& box : boxes) {
    if (!box.exists) {
      box.state = 0;
      continue;
    }
    if (insideOpenBox(x, y, box.left, 20, box.picture.getWidth(), box.picture.getHeight())) {
      if (box.state == 0) overButtonSound.play();
      box.state = box.state == 2 ? 2 : 1;
    } else {
      box.state = 0;
    }
  }
}

void testApp::pressButtons() {
  for (int* state : {&videoButtonState, &saveButtonState, &infoButtonState}) {
    if (*state == 1) *state = 2;
  }
}

void testApp::releaseButtons() {
  if (videoButtonState == 2) {
    clickSound.play();
    videoButtonState = 1;
    addCameraPlate();
  }
  if (saveButtonState == 2) {
    clickSound.play();
    saveImage();
    saveButtonState = 0;
  }
  if (infoButtonState == 2) {
    // The info view fades in again.
    clickSound.play();
    infoButtonState = 1;
    viewStateEnd = ofGetElapsedTimef() + 1;
    viewState = 0;
  }
}
