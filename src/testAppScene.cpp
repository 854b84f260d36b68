// The scene's dressing: the sky box and its choice, the glass slab that reflects the
// camera, and fire and smoke on the crossed slit rows.
#include <cstdlib>
#include <string>

#include "skyboxShaders.h"
#include "testApp.h"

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

void testApp::setupScenePrograms() {
  envMapShader.setupShaderFromSource(GL_FRAGMENT_SHADER, envmap_frag);
  envMapShader.setupShaderFromSource(GL_VERTEX_SHADER, envmap_vert);
  envMapShader.linkProgram();
  skyBox.setup(skybox_frag, skybox_vert);
}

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

void testApp::drawSkyBox() {
  // At the scene's centre, upside down for the y-down scene, turning once in 180 s; it
  // writes no depth, so everything after it lies in front.
  glPushMatrix();
  glTranslatef(sceneWidth / 2, sceneHeight / 2, 0);
  glScalef(100, 100, 100);
  glRotatef(180, 0, 0, 1);
  glRotatef(-2 * ofGetElapsedTimef(), 0, 1, 0);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  // The sky is opaque: blending it would give the same pixels after reading the window's.
  glDisable(GL_BLEND);
  if (skyboxDir.numFiles() > 0) skyBox.draw();
  glEnable(GL_BLEND);
  glDepthMask(GL_TRUE);
  glEnable(GL_DEPTH_TEST);
  glPopMatrix();
}

void testApp::drawGlassSlab() {
  // Its right face on the slit line; the inner far faces faintly, then the near outer faces
  // over them.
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
}

void testApp::drawFireAndSmoke() {
  // In front of everything, turned back by the scene's angle so that they face the viewer.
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
  // Each sprite a square of side 2g centred on its row, at a random turn; all in one draw.
  fireSprites.clear();
  for (int row = 0; row < 1080; ++row) {
    if (slitHits[row] == 0) continue;
    int g = fireSize(slitHits[row]);
    if (g > 5) {
      float angle = static_cast<float>(rand() % 360);
      fireSprites.add(ofVec3f(0, static_cast<float>(row), 0), angle, static_cast<float>(-g), static_cast<float>(-g),
                      2.0f * g, 2.0f * g, fireTexture.getWidth(), fireTexture.getHeight(), 1);
    }
  }
  fireSprites.draw(fireTexture);
  glPopMatrix();
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_DEPTH_TEST);
}
