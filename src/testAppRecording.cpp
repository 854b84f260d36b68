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

  canvasKept = canvasUpToDate();
  if (!canvasKept) {
    sortOutHiddenTriangles();
    canvasFbo.begin(true);
    ofClear(0, 0, 0, 0);
    for (size_t i = 0; i < plates.size(); ++i) drawPlate(plates[i], canvasTriangles[i]);
    canvasFbo.end();
    canvasFbo.copyTo(slitColumnFbo, 0, 0, 1, static_cast<int>(sceneHeight), 0, 0);
    canvasPlates = plates;
    canvasOutlined = false;
    canvasPasses = canvasFbo.getPassCount();
  }
  glColor4f(1, 1, 1, 1);
}

// Everything a plate's draw and outline read.
static bool drawnAlike(const ImageSet& a, const ImageSet& b) {
  const vxDrag2DPlate& p = a.plate;
  const vxDrag2DPlate& q = b.plate;
  return a.hovered == b.hovered && p.meshReady == q.meshReady && p.hasOwnTexture == q.hasOwnTexture &&
         p.plateTexture.getTextureId() == q.plateTexture.getTextureId() && p.triCount == q.triCount &&
         p.outlineCount == q.outlineCount && p.drawVerts == q.drawVerts && p.texCoords == q.texCoords &&
         p.triIndices == q.triIndices && p.outlineIndices == q.outlineIndices;
}

bool testApp::canvasUpToDate() const {
  if (canvasFbo.getPassCount() != canvasPasses || plates.size() != canvasPlates.size()) return false;
  bool hovered = false;
  for (size_t i = 0; i < plates.size(); ++i) {
    const ImageSet& entry = plates[i];
    // A camera plate shows whatever the camera delivered last.
    if (entry.plate.meshReady && !entry.plate.hasOwnTexture) return false;
    if (!drawnAlike(entry, canvasPlates[i])) return false;
    hovered = hovered || entry.hovered;
  }
  return hovered == canvasOutlined;
}

static const int tileSize = 8;

// A texture without alpha: every fragment drawn with it in white is opaque.
static bool opaqueTexture(const ofTexture& texture) {
  int format = texture.getInternalFormat();
  return format == GL_RGB || format == GL_RGB8 || format == GL_LUMINANCE || format == GL_LUMINANCE8;
}

// A plate whose every fragment is opaque and which covers whatever lies inside its edge: a
// picture without alpha, its triangles all turned one way (no fold, no sliver).
static bool coversItsInside(const vxDrag2DPlate& plate) {
  if (!plate.meshReady || !plate.hasOwnTexture || !opaqueTexture(plate.plateTexture) || plate.triCount <= 0) {
    return false;
  }
  const std::vector<float>& v = plate.drawVerts;
  for (int t = 0; t < plate.triCount; ++t) {
    const unsigned* tri = &plate.triIndices[3 * t];
    float ax = v[2 * tri[0]], ay = v[2 * tri[0] + 1];
    float cross = (v[2 * tri[1]] - ax) * (v[2 * tri[2] + 1] - ay) - (v[2 * tri[1] + 1] - ay) * (v[2 * tri[2]] - ax);
    if (!(cross > 1)) return false;
  }
  return true;
}

namespace {
// The tile column or row that a coordinate in tiles falls in, cut to the grid's edges
// before the cast: a vertex flung far off the canvas gives an edge tile, not an undefined
// int.
int tileAt(float tiles, int count) {
  if (!(tiles > -1)) return -1;
  if (!(tiles < count)) return count;
  return static_cast<int>(tiles);
}
}  // namespace

void testApp::coverTiles(const vxDrag2DPlate& plate) {
  const int cols = static_cast<int>(canvasWidth) / tileSize;
  const int rows = static_cast<int>(sceneHeight) / tileSize;
  const std::vector<float>& v = plate.drawVerts;
  const std::vector<unsigned>& edge = plate.outlineIndices;
  // Tiles an edge segment comes within a pixel of.
  edgeTiles.assign(size_t(cols) * rows, 0);
  for (size_t k = 0; k + 1 < edge.size(); k += 2) {
    float ax = v[2 * edge[k]], ay = v[2 * edge[k] + 1], bx = v[2 * edge[k + 1]], by = v[2 * edge[k + 1] + 1];
    int c0 = std::max(0, tileAt(std::floor((std::min(ax, bx) - 1) / tileSize), cols));
    int c1 = std::min(cols - 1, tileAt(std::floor((std::max(ax, bx) + 1) / tileSize), cols));
    int r0 = std::max(0, tileAt(std::floor((std::min(ay, by) - 1) / tileSize), rows));
    int r1 = std::min(rows - 1, tileAt(std::floor((std::max(ay, by) + 1) / tileSize), rows));
    for (int r = r0; r <= r1; ++r)
      for (int c = c0; c <= c1; ++c) edgeTiles[size_t(r) * cols + c] = 1;
  }
  // A tile clear of the edge lies wholly inside or wholly outside: its centre tells which,
  // by the number of edge crossings left of it along its row.
  for (int r = 0; r < rows; ++r) {
    float y = (r + 0.5f) * tileSize;
    edgeCrossings.clear();
    for (size_t k = 0; k + 1 < edge.size(); k += 2) {
      float ax = v[2 * edge[k]], ay = v[2 * edge[k] + 1], bx = v[2 * edge[k + 1]], by = v[2 * edge[k + 1] + 1];
      if ((ay > y) != (by > y)) edgeCrossings.push_back(ax + (y - ay) * (bx - ax) / (by - ay));
    }
    std::sort(edgeCrossings.begin(), edgeCrossings.end());
    for (size_t k = 0; k + 1 < edgeCrossings.size(); k += 2) {
      int c0 = std::max(0, tileAt(std::ceil(edgeCrossings[k] / tileSize - 0.5f), cols));
      int c1 = std::min(cols - 1, tileAt(std::floor(edgeCrossings[k + 1] / tileSize - 0.5f), cols));
      for (int c = c0; c <= c1; ++c) {
        size_t tile = size_t(r) * cols + c;
        if (!edgeTiles[tile]) coveredTiles[tile] = 1;
      }
    }
  }
}

void testApp::sortOutHiddenTriangles() {
  const int cols = static_cast<int>(canvasWidth) / tileSize;
  const int rows = static_cast<int>(sceneHeight) / tileSize;
  coveredTiles.assign(size_t(cols) * rows, 0);
  canvasTriangles.resize(plates.size());
  // From the top plate down, so that the tiles hold what the plates above cover.
  for (size_t n = plates.size(); n-- > 0;) {
    const vxDrag2DPlate& plate = plates[n].plate;
    std::vector<unsigned>& kept = canvasTriangles[n];
    kept.clear();
    if (!plate.meshReady) continue;
    const std::vector<float>& v = plate.drawVerts;
    for (int t = 0; t < plate.triCount; ++t) {
      const unsigned* tri = &plate.triIndices[3 * t];
      float x0 = v[2 * tri[0]], x1 = x0, y0 = v[2 * tri[0] + 1], y1 = y0;
      for (int k = 1; k < 3; ++k) {
        x0 = std::min(x0, v[2 * tri[k]]);
        x1 = std::max(x1, v[2 * tri[k]]);
        y0 = std::min(y0, v[2 * tri[k] + 1]);
        y1 = std::max(y1, v[2 * tri[k] + 1]);
      }
      // Its samples lie within a pixel of these bounds: hidden when every tile there is
      // covered, or when they lie off the canvas.
      bool hidden = x1 + 1 < 0 || y1 + 1 < 0 || x0 - 1 > canvasWidth || y0 - 1 > sceneHeight;
      if (!hidden && x0 == x0 && x1 == x1 && y0 == y0 && y1 == y1) {
        int c0 = std::max(0, tileAt(std::floor((x0 - 1) / tileSize), cols));
        int c1 = std::min(cols - 1, tileAt(std::floor((x1 + 1) / tileSize), cols));
        int r0 = std::max(0, tileAt(std::floor((y0 - 1) / tileSize), rows));
        int r1 = std::min(rows - 1, tileAt(std::floor((y1 + 1) / tileSize), rows));
        hidden = true;
        for (int r = r0; r <= r1 && hidden; ++r)
          for (int c = c0; c <= c1 && hidden; ++c) hidden = coveredTiles[size_t(r) * cols + c] != 0;
      }
      if (!hidden) kept.insert(kept.end(), tri, tri + 3);
    }
    if (coversItsInside(plate)) coverTiles(plate);
  }
}

void testApp::drawPlate(ImageSet& entry, const std::vector<unsigned>& triangles) {
  ofTexture& texture = entry.plate.hasOwnTexture ? entry.plate.plateTexture : cameraGrabber.getTextureReference();
  glColor4f(1, 1, 1, 1);
  // An opaque fragment blended gives itself, so blending would only cost its reads.
  const bool opaque = opaqueTexture(texture);
  if (opaque) glDisable(GL_BLEND);
  texture.bind();
  entry.plate.drawWidthTexCood(triangles);
  texture.unbind();
  if (opaque) glEnable(GL_BLEND);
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

// A blended copy onto transparent black keeps an opaque pixel as it is and squares a partial
// alpha, scaling the colour by it: on this renderer, after at most eleven such copies every
// pixel is opaque or transparent black, which blending leaves unchanged. A column takes two
// copies a frame, so past the newest few columns blending would change nothing: the recording
// is a ring in which columns stay where they are, and only the newest are drawn blended, as
// the whole once was.
static const int blendedColumns = 32;

namespace {
// Calls draw(x, w) for the runs of columns [x, x + w) at which a buffer of storedWidth columns
// keeps ring columns first to last of a ring of ringWidth: at first to last and one ring width
// further right, within the buffer. first may lie below 0, where the ring's last columns are.
// The twin, as wide as the ring, keeps each column once; the recording, twice as wide, keeps
// each where the picture shows it and, unless that lies left of the buffer, one ring width
// to the left, where the picture shows it once the head has passed the ring's end.
template <typename Draw>
void forEachRun(int first, int last, int ringWidth, int storedWidth, Draw draw) {
  for (int offset : {0, ringWidth}) {
    int from = std::max(first + offset, 0);
    int to = std::min(last + offset, storedWidth - 1);
    if (from <= to) draw(from, to - from + 1);
  }
}

// Limits drawing to columns [x, x + w) and clears them to transparent black, for a blended
// copy onto it.
void clearColumns(int x, int w, int height) {
  glScissor(x, 0, w, height);
  ofClear(0, 0, 0, 0);
}
}  // namespace

void testApp::recordSlitColumn() {
  const int width = static_cast<int>(sceneWidth);
  const int height = static_cast<int>(sceneHeight);
  slitHead = (slitHead + 1) % width;
  const int first = slitHead + 1 - blendedColumns;
  GLint scissor[4];
  glGetIntegerv(GL_SCISSOR_BOX, scissor);
  glEnable(GL_SCISSOR_TEST);

  // Last frame's newest columns blended once more where they lie, from the twin; the canvas's
  // slit column as the newest. Right of the picture the ribbon's filter reaches past the
  // newest: the newest goes there too, over the oldest column's second copy, which lies
  // outside the picture and which the next frame's newest replaces. At the buffer's edge,
  // clamping does the same.
  slitFbo.begin(true);
  forEachRun(first, slitHead - 1, width, 2 * width, [&](int x, int w) {
    clearColumns(x, w, height);
    slitBackFbo.draw(0, 0, sceneWidth, sceneHeight);
    slitBackFbo.draw(sceneWidth, 0, sceneWidth, sceneHeight);
  });
  for (int x : {slitHead, slitHead + width, slitHead + width + 1}) {
    if (x == 2 * width) continue;
    clearColumns(x, 1, height);
    slitColumnFbo.draw(static_cast<float>(x), 0, 1, sceneHeight);
  }
  slitFbo.end();

  // The twin: the same newest columns, blended once more.
  slitBackFbo.begin(true);
  forEachRun(first, slitHead, width, width, [&](int x, int w) {
    clearColumns(x, w, height);
    slitFbo.draw(0, 0, 2 * sceneWidth, sceneHeight);
  });
  slitBackFbo.end();
  glDisable(GL_SCISSOR_TEST);
  glScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
}

void testApp::readRecording(ofPixels& pixels) {
  slitFbo.readToPixels(pixels, slitHead + 1, 0, static_cast<int>(sceneWidth), static_cast<int>(sceneHeight));
}

void testApp::drawHoverOutlines() {
  bool anyHovered = std::any_of(plates.begin(), plates.end(), [](const ImageSet& entry) { return entry.hovered; });
  // A kept canvas still shows the outlines drawn over it.
  if (!anyHovered || canvasKept) return;
  canvasFbo.begin(true);
  for (ImageSet& entry : plates) {
    drawPlate(entry);
    if (entry.hovered) entry.plate.draw(1);
  }
  canvasFbo.end();
  canvasOutlined = true;
  canvasPasses = canvasFbo.getPassCount();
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
