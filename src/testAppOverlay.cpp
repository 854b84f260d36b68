// The overlay and its view states: the buttons, the info view, the dissolve between the
// info view and the scene, the automatic turning while the info view is up, and their
// programs.
#include <algorithm>
#include <string>

#include "testApp.h"

// Classic three-dimensional gradient noise, about -1 to 1, as the webgl-noise shaders give
// it. Each fragment program of the overlay carries its own copy. Lattice values are hashed by
// the permutation polynomial (34x² + x) mod 289; a hash picks a point of a 7 × 7 grid
// (x in [0, 1), y in [-0.5, 0.5)) with z = 0.5 - |x| - |y|, folded where z <= 0, normalised
// with the first-order Taylor form of 1/sqrt(r) about r = 0.7; the eight corner ramps are
// blended with the quintic fade.
const std::string cnoise_glsl = R"(
float mod289(float x) { return x - floor(x * (1.0 / 289.0)) * 289.0; }
vec3 mod289(vec3 x) { return x - floor(x * (1.0 / 289.0)) * 289.0; }
float permute(float x) { return mod289((x * 34.0 + 1.0) * x); }

vec3 latticeGradient(float hash) {
  float gx = fract(hash * (1.0 / 7.0));
  float gy = fract(floor(hash * (1.0 / 7.0)) * (1.0 / 7.0)) - 0.5;
  float gz = 0.5 - abs(gx) - abs(gy);
  if (gz <= 0.0) {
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

void testApp::setupOverlayPrograms() {
  rolloverShader.setupShaderFromSource(GL_FRAGMENT_SHADER, rollover_frag);
  rolloverShader.setupShaderFromSource(GL_VERTEX_SHADER, rollover_vert);
  rolloverShader.linkProgram();
  transitionShader.setupShaderFromSource(GL_FRAGMENT_SHADER, transition_frag);
  transitionShader.setupShaderFromSource(GL_VERTEX_SHADER, transition_vert);
  transitionShader.linkProgram();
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

void testApp::drawTools() { drawToolsAt(ofGetWidth(), ofGetHeight(), ofGetElapsedTimef()); }

void testApp::drawToolsAt(int windowWidth, int windowHeight, float now) {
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
