#include "vxDrag2DPlate.h"

#include <algorithm>
#include <cmath>

#include "ofConstants.h"
#include "ofGLUtils.h"
#include "ofImage.h"
#include "ofLog.h"
#include "ofUtils.h"

namespace {

// Into [-PI, PI]. Far-off angles are reduced in one step first, so the loops stay short
// (and an infinite angle becomes NaN instead of looping for ever).
float wrapAngle(double a) {
  if (std::fabs(a) > 4 * PI) a = std::remainder(a, TWO_PI);
  while (a > PI) a -= TWO_PI;
  while (a < -PI) a += TWO_PI;
  return static_cast<float>(a);
}

}  // namespace

void vxDrag2DPlate::setup(const std::string& path, ofVec2f pos, float angle, unsigned maxSize,
                          float cell) {
  // The plate is drawn at most maxSize long (the saved canvas is at one canvas pixel a
  // pixel), so a texture twice that size holds all that is ever shown; a larger picture is
  // shrunk as it loads, never held whole, and shows no shimmer from being sampled far down.
  GLint maxTexture = 0;
  glGetIntegerv(GL_MAX_RECTANGLE_TEXTURE_SIZE, &maxTexture);
  int textureSide = static_cast<int>(2 * maxSize);
  if (maxTexture > 0) textureSide = std::min(textureSide, static_cast<int>(maxTexture));
  ofImage image;
  int pictureW = 0, pictureH = 0;
  image.loadImage(path, textureSide, pictureW, pictureH);
  if (!image.getPixelsRef().isAllocated()) {
    clear();
    return;
  }

  // The plate's size comes from the picture's own size, whatever its texture's.
  float longer = static_cast<float>(std::max(pictureW, pictureH));
  float scale = static_cast<float>(maxSize) > longer ? 1.0f : static_cast<float>(maxSize) / longer;

  const ofPixels& pixels = image.getPixelsRef();
  GLint format = ofGetGlInternalFormat(pixels);
  plateTexture.allocate(pixels.getWidth(), pixels.getHeight(), format, true);
  plateTexture.loadData(pixels.getPixels(), pixels.getWidth(), pixels.getHeight(), format);
  image.clear();

  float texW = plateTexture.getWidth();
  float texH = plateTexture.getHeight();
  // A picture far longer than wide keeps at least one pixel across, so the mesh has a size.
  int w = std::max(1, static_cast<int>(pictureW * scale));
  int h = std::max(1, static_cast<int>(pictureH * scale));
  setup(w, h, static_cast<int>(texW), static_cast<int>(texH), pos, angle, false, cell);
  hasOwnTexture = meshReady;
  if (!meshReady) plateTexture.clear();
}

void vxDrag2DPlate::setup(int w, int h, int texW, int texH, ofVec2f pos, float angle, bool flipX,
                          float cell) {
  if (!(cell > 0)) {
    ofLogError("vxDrag2DPlate") << "grid cell must be positive, got " << cell;
    clear();
    return;
  }
  // Never a zero or negative side: the grid spacing divides by the size.
  w = std::max(1, w);
  h = std::max(1, h);

  velocity.set(0, 0);
  plateWidth = static_cast<float>(w);
  plateHeight = static_cast<float>(h);
  platePos = pos;
  dragging = false;
  movedSinceUpdate = false;
  plateAngle = angle;
  lastDragTime = 0;

  gridCols = static_cast<unsigned>(std::ceil(w / cell)) + 1;
  gridRows = static_cast<unsigned>(std::ceil(h / cell)) + 1;
  vertCount = gridCols * gridRows;
  triCount = 2 * static_cast<int>((gridCols - 1) * (gridRows - 1));
  outlineCount = static_cast<int>(2 * gridCols + 2 * gridRows - 4);

  drawVerts.assign(2 * vertCount, 0.0f);
  targetVerts.assign(2 * vertCount, 0.0f);
  texCoords.assign(2 * vertCount, 0.0f);
  triIndices.assign(3 * static_cast<size_t>(triCount), 0u);
  outlineIndices.assign(2 * static_cast<size_t>(outlineCount), 0u);

  float colSpan = static_cast<float>(gridCols - 1);
  float rowSpan = static_cast<float>(gridRows - 1);
  for (unsigned i = 0; i < gridRows; i++) {
    for (unsigned j = 0; j < gridCols; j++) {
      unsigned k = 2 * (i * gridCols + j);
      float u = j * static_cast<float>(texW) / colSpan;
      texCoords[k] = flipX ? texW - u : u;
      texCoords[k + 1] = i * static_cast<float>(texH) / rowSpan;
    }
  }

  // Two triangles per cell, cells row by row; both wind the same way.
  for (unsigned i = 0; i + 1 < gridRows; i++) {
    for (unsigned j = 0; j + 1 < gridCols; j++) {
      unsigned c = i * (gridCols - 1) + j;
      unsigned a = i * gridCols + j;
      unsigned* t = &triIndices[6 * c];
      t[0] = a;
      t[1] = a + 1;
      t[2] = a + gridCols;
      t[3] = a + gridCols + 1;
      t[4] = a + gridCols;
      t[5] = a + 1;
    }
  }

  // Outline: top row, bottom row, left column, right column.
  unsigned* s = outlineIndices.data();
  unsigned bottom = (gridRows - 1) * gridCols;
  if (gridCols > 1) {
    for (unsigned j = 0; j + 1 < gridCols; j++) {
      *s++ = j;
      *s++ = j + 1;
    }
    for (unsigned j = 0; j + 1 < gridCols; j++) {
      *s++ = bottom + j;
      *s++ = bottom + j + 1;
    }
  }
  if (gridRows > 1) {
    for (unsigned i = 0; i + 1 < gridRows; i++) {
      *s++ = i * gridCols;
      *s++ = (i + 1) * gridCols;
    }
    for (unsigned i = 0; i + 1 < gridRows; i++) {
      *s++ = i * gridCols + gridCols - 1;
      *s++ = (i + 1) * gridCols + gridCols - 1;
    }
  }

  calcToPos();
  drawVerts = targetVerts;
  hasOwnTexture = false;
  meshReady = true;
}

void vxDrag2DPlate::clear() {
  if (meshReady) {
    drawVerts = std::vector<float>();
    targetVerts = std::vector<float>();
    texCoords = std::vector<float>();
    triIndices = std::vector<unsigned>();
    outlineIndices = std::vector<unsigned>();
    gridCols = gridRows = vertCount = 0;
    triCount = outlineCount = 0;
    plateTexture.clear();
  }
  meshReady = false;
  hasOwnTexture = false;
}

void vxDrag2DPlate::calcToPos() {
  if (gridCols < 2 || gridRows < 2) return;
  float c = std::cos(plateAngle);
  float s = std::sin(plateAngle);
  float colSpan = static_cast<float>(gridCols - 1);
  float rowSpan = static_cast<float>(gridRows - 1);
  for (unsigned i = 0; i < gridRows; i++) {
    float ly = i * plateHeight / rowSpan - plateHeight / 2;
    for (unsigned j = 0; j < gridCols; j++) {
      float lx = j * plateWidth / colSpan - plateWidth / 2;
      unsigned k = 2 * (i * gridCols + j);
      targetVerts[k] = platePos.x + lx * c - ly * s;
      targetVerts[k + 1] = platePos.y + lx * s + ly * c;
    }
  }
}

void vxDrag2DPlate::drag(float x, float y, bool pressed) {
  if (pressed) {
    if (!dragging) {
      grabPos.set(x, y);
      dragging = true;
      movedSinceUpdate = false;
      return;
    }
    lastDragTime = ofGetElapsedTimef();
    velocity = ofVec2f(x, y) - grabPos;
    movedSinceUpdate = true;
    calcDragPos(x, y);
  } else if (dragging) {
    dragging = false;
    // Only a release that ends a throw glides on: the last move must have come in this
    // frame. A cursor that rested through an update before the release stops the plate.
    if (!movedSinceUpdate) velocity.set(0, 0);
  }
}

void vxDrag2DPlate::calcDragPos(float x, float y) {
  float theta0 = plateAngle;
  ofVec2f p = platePos;
  lastDragPos.set(x, y);

  float a0 = std::atan2(grabPos.y - p.y, grabPos.x - p.x);
  float a1 = std::atan2(y - p.y, x - p.x);
  float d = (grabPos - p).length();
  float f = d / (0.5f * std::sqrt(plateWidth * plateWidth + plateHeight * plateHeight));
  // 0 for a grab at the centre, rising to 1 at a corner and beyond.
  float k = 1 + std::sin((1 - std::min(f, 1.0f)) * static_cast<float>(-PI / 2));
  float delta = wrapAngle(a1 - a0);

  plateAngle = theta0 + k * delta;
  // The grabbed point of the sheet keeps its distance d from the centre and lands on (x, y).
  float phi = a0 - theta0 + plateAngle;
  platePos.set(x - d * std::cos(phi), y - d * std::sin(phi));
  plateAngle = wrapAngle(plateAngle);
  grabPos.set(x, y);
  calcToPos();
}

void vxDrag2DPlate::update() {
  if (!meshReady) return;

  if (!dragging && velocity.length() > 0.5f) {
    ofVec2f next = lastDragPos + velocity;
    calcDragPos(next.x, next.y);
    velocity *= 0.9f;
  }

  // Far from the grab point the drawn vertices close only part of the gap each frame.
  float diagonal = std::sqrt(plateWidth * plateWidth + plateHeight * plateHeight);
  for (unsigned n = 0; n < vertCount; n++) {
    float tx = targetVerts[2 * n], ty = targetVerts[2 * n + 1];
    float r = ofVec2f(tx, ty).distance(grabPos) / diagonal;
    if (!(r > 0)) r = 0;
    if (r > 1) r = 1;
    float g = 1 - 0.9f * std::sin(r * static_cast<float>(PI / 2));
    drawVerts[2 * n] += (tx - drawVerts[2 * n]) * g;
    drawVerts[2 * n + 1] += (ty - drawVerts[2 * n + 1]) * g;
  }
  movedSinceUpdate = false;
}

void vxDrag2DPlate::drawWidthTexCood() { drawWidthTexCood(triIndices); }

void vxDrag2DPlate::drawWidthTexCood(const std::vector<unsigned>& indices) {
  if (!meshReady) return;
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glEnableClientState(GL_VERTEX_ARRAY);
  glTexCoordPointer(2, GL_FLOAT, 0, texCoords.data());
  glVertexPointer(2, GL_FLOAT, 0, drawVerts.data());
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, indices.data());
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
}

void vxDrag2DPlate::draw(unsigned mode) {
  if (!meshReady) return;
  if (mode == 0) {
    glColor4f(1, 1, 1, 1);
    plateTexture.bind();
    drawWidthTexCood();
    plateTexture.unbind();
  } else if (mode == 1) {
    glColor4f(0, 1, 0, 1);
    glLineWidth(5);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, drawVerts.data());
    glDrawElements(GL_LINES, 2 * outlineCount, GL_UNSIGNED_INT, outlineIndices.data());
    glDisableClientState(GL_VERTEX_ARRAY);
    glColor4f(1, 1, 1, 1);
    glLineWidth(1);
  }
}
