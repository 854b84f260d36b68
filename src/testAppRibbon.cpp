// The ribbon: the recorded picture flowing out of the slit, rippling with the level of the
// microphone input.
#include <algorithm>
#include <atomic>
#include <cmath>

#include "testApp.h"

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
  // The mesh's coordinates are picture columns; the picture starts after the head.
  glMatrixMode(GL_TEXTURE);
  glPushMatrix();
  glTranslatef(static_cast<float>(slitHead + 1), 0, 0);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glTexCoordPointer(2, GL_FLOAT, 0, ribbonTexCoords);
  glVertexPointer(3, GL_FLOAT, 0, ribbonVerts);
  glColorPointer(4, GL_FLOAT, 0, ribbonColors);
  // The vertex alpha fades the last quarter of the picture out.
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 2 * ribbonSegments);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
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

