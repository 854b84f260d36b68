/*
 * Tests the drag plate. Setup builds a grid mesh over the plate with texture coordinates. Drag
 * moves and turns rigid target vertices so that the grabbed point follows the cursor. Update
 * glides a thrown plate and lets the drawn vertices lag behind their targets, more so the farther
 * they lie from the grab point. Drag and update still run on a plate that was never set up or has
 * been cleared. The helpers carry sheet points onto the canvas and back, so results can be
 * compared against the plate's own pose.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ImageSet.h"
#include "vxDrag2DPlate.h"

namespace {

const float kPi = 3.14159265358979f;

float deg(float radians) { return radians * 180 / kPi; }
float rad(float degrees) { return degrees * kPi / 180; }

// Builds a plate with a 20-pixel cell; a texture side left at -1 takes the plate's own side.
vxDrag2DPlate makePlate(int w, int h, ofVec2f pos = {0, 0}, float angle = 0, bool flipX = false,
                        int texW = -1, int texH = -1) {
  vxDrag2DPlate plate;
  plate.setup(w, h, texW < 0 ? w : texW, texH < 0 ? h : texH, pos, angle, flipX, 20);
  return plate;
}

// Vertex arrays hold x and y interleaved, so vertex n sits at 2n and 2n + 1.
ofVec2f vertex(const std::vector<float>& verts, unsigned index) {
  return {verts[2 * index], verts[2 * index + 1]};
}

// Where a point given in the sheet's own frame (relative to its centre) lies on the canvas.
ofVec2f onCanvas(const vxDrag2DPlate& p, ofVec2f local) {
  // Rotates by plateAngle, turning +x toward +y, then adds the centre.
  float c = std::cos(p.plateAngle), s = std::sin(p.plateAngle);
  return {p.platePos.x + local.x * c - local.y * s, p.platePos.y + local.x * s + local.y * c};
}

// The inverse of onCanvas: subtracts the centre, then applies the transposed rotation.
ofVec2f inSheet(const vxDrag2DPlate& p, ofVec2f canvas) {
  ofVec2f d = canvas - p.platePos;
  float c = std::cos(p.plateAngle), s = std::sin(p.plateAngle);
  return {d.x * c + d.y * s, -d.x * s + d.y * c};
}

}  // namespace

TEST(PlateMesh, CountsFollowSizeAndCell) {
  struct Case {
    int w, h;
    unsigned cols, rows;
    int tris, outline;
  };
  // Columns are ceil(w / 20) + 1: 672 / 20 is 33.6, giving 34 cells and 35 columns. There are two
  // triangles per cell, 2 * 34 * 17 = 1156, and outline segments run round the border, 2 * 34 + 2
  // * 17 = 102.
  const Case cases[] = {
      {40, 20, 3, 2, 4, 6},
      {672, 336, 35, 18, 1156, 102},
      {300, 200, 16, 11, 300, 50},
      {576, 432, 30, 23, 1276, 102},
      {21, 19, 3, 2, 4, 6},
      {1, 1, 2, 2, 2, 4},
  };
  for (const Case& c : cases) {
    vxDrag2DPlate p = makePlate(c.w, c.h);
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    EXPECT_TRUE(p.meshReady);
    EXPECT_FALSE(p.hasOwnTexture);
    EXPECT_EQ(p.gridCols, c.cols);
    EXPECT_EQ(p.gridRows, c.rows);
    EXPECT_EQ(p.vertCount, c.cols * c.rows);
    EXPECT_EQ(p.triCount, c.tris);
    EXPECT_EQ(p.outlineCount, c.outline);
    EXPECT_EQ(p.drawVerts.size(), 2u * p.vertCount);
    EXPECT_EQ(p.targetVerts.size(), 2u * p.vertCount);
    EXPECT_EQ(p.texCoords.size(), 2u * p.vertCount);
    EXPECT_EQ(p.triIndices.size(), 3u * c.tris);
    EXPECT_EQ(p.outlineIndices.size(), 2u * c.outline);
    for (unsigned index : p.triIndices) EXPECT_LT(index, p.vertCount);
    for (unsigned index : p.outlineIndices) EXPECT_LT(index, p.vertCount);
  }
}

TEST(PlateMesh, SmallGridIndicesAndTextureCoordinates) {
  vxDrag2DPlate p = makePlate(40, 20);
  // Cells go left to right, each split into (top-left, top-right, bottom-left) and (bottom-right,
  // bottom-left, top-right); the outline lists the top edge, the bottom edge, then the left and
  // right sides.
  EXPECT_EQ(p.triIndices, (std::vector<unsigned>{0, 1, 3, 4, 3, 1, 1, 2, 4, 5, 4, 2}));
  EXPECT_EQ(p.outlineIndices, (std::vector<unsigned>{0, 1, 1, 2, 3, 4, 4, 5, 0, 3, 2, 5}));
  // Texture coordinates are in texture pixels, row by row; the flipped plate mirrors x and keeps
  // the same triangles.
  EXPECT_EQ(p.texCoords, (std::vector<float>{0, 0, 20, 0, 40, 0, 0, 20, 20, 20, 40, 20}));

  vxDrag2DPlate flipped = makePlate(40, 20, {0, 0}, 0, true);
  EXPECT_EQ(flipped.texCoords, (std::vector<float>{40, 0, 20, 0, 0, 0, 40, 20, 20, 20, 0, 20}));
  EXPECT_EQ(flipped.triIndices, p.triIndices);
}

TEST(PlateMesh, TextureCoordinatesSpanTheWholeTexture) {
  // The plate is smaller than its texture and still shows all of it.
  vxDrag2DPlate p = makePlate(672, 336, {0, 0}, 0, false, 1000, 500);
  EXPECT_FLOAT_EQ(vertex(p.texCoords, 0).x, 0);
  EXPECT_FLOAT_EQ(vertex(p.texCoords, 0).y, 0);
  ofVec2f last = vertex(p.texCoords, p.vertCount - 1);
  EXPECT_FLOAT_EQ(last.x, 1000);
  EXPECT_FLOAT_EQ(last.y, 500);
  // Vertex 17 is in row 0, halfway along the 34 cells, so it sits at 500 on a 1000-pixel texture.
  EXPECT_FLOAT_EQ(vertex(p.texCoords, 17).x, 17 * 1000.0f / 34);
}

TEST(PlateMesh, RestingTargetsFormTheTurnedRectangle) {
  struct Case {
    float angleDeg;
    ofVec2f topRight;  // vertex (row 0, last column)
    ofVec2f bottomLeft;
  };
  // 40 x 20 centred at (100, 50). A positive angle turns +x toward +y.
  const Case cases[] = {
      {0, {120, 40}, {80, 60}},
      {90, {110, 70}, {90, 30}},
      {180, {80, 60}, {120, 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angleDeg);
    // Vertex 2 is the local corner (20, -10) and vertex 3 is (-20, 10); at 90 degrees (20, -10)
    // turns to (10, 20), hence (110, 70).
    vxDrag2DPlate p = makePlate(40, 20, {100, 50}, rad(c.angleDeg));
    EXPECT_NEAR(vertex(p.targetVerts, 2).x, c.topRight.x, 1e-4);
    EXPECT_NEAR(vertex(p.targetVerts, 2).y, c.topRight.y, 1e-4);
    EXPECT_NEAR(vertex(p.targetVerts, 3).x, c.bottomLeft.x, 1e-4);
    EXPECT_NEAR(vertex(p.targetVerts, 3).y, c.bottomLeft.y, 1e-4);
    EXPECT_EQ(p.drawVerts, p.targetVerts);
  }
}

TEST(PlateMesh, SetupLeavesThePlateAtRest) {
  vxDrag2DPlate p = makePlate(300, 200, {5, 6}, 0.3f);
  EXPECT_FALSE(p.dragging);
  EXPECT_EQ(p.velocity, ofVec2f(0, 0));
  EXPECT_EQ(p.platePos, ofVec2f(5, 6));
  EXPECT_FLOAT_EQ(p.plateAngle, 0.3f);
  EXPECT_EQ(p.lastDragTime, 0);
}

TEST(PlateMesh, SidesOfZeroOrLessBecomeOnePixel) {
  struct Case {
    int w, h;
    float plateW, plateH;
  };
  // A width or height of 0 or below is raised to 1, which still yields a 2 x 2 grid; the drag and
  // update that follow must keep every value finite.
  const Case cases[] = {{0, 300, 1, 300}, {300, 0, 300, 1}, {0, 0, 1, 1}, {-5, 40, 1, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    vxDrag2DPlate p = makePlate(c.w, c.h, {10, 10}, 0, false, 64, 64);
    ASSERT_TRUE(p.meshReady);
    EXPECT_EQ(p.plateWidth, c.plateW);
    EXPECT_EQ(p.plateHeight, c.plateH);
    EXPECT_GE(p.gridCols, 2u);
    EXPECT_GE(p.gridRows, 2u);
    EXPECT_GT(p.triCount, 0);
    for (float v : p.targetVerts) EXPECT_TRUE(std::isfinite(v));
    for (float v : p.texCoords) EXPECT_TRUE(std::isfinite(v));
    p.drag(10, 10, true);
    p.drag(30, 15, true);
    p.update();
    for (float v : p.drawVerts) EXPECT_TRUE(std::isfinite(v));
    EXPECT_TRUE(std::isfinite(p.plateAngle));
  }
}

TEST(PlateMesh, NonPositiveCellGivesNoMesh) {
  // A cell of 0, a cell below 0 or a NaN cell leaves no mesh and logs an error tagged
  // vxDrag2DPlate.
  for (float cell : {0.0f, -20.0f, std::nanf("")}) {
    vxDrag2DPlate p;
    testing::internal::CaptureStderr();
    p.setup(100, 100, 100, 100, {0, 0}, 0, false, cell);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(p.meshReady);
    EXPECT_TRUE(p.drawVerts.empty());
    EXPECT_NE(err.find("[vxDrag2DPlate:error]"), std::string::npos) << err;
  }
}

TEST(PlateDrag, FirstDragOfAHoldOnlyTakesTheGrabPoint) {
  vxDrag2DPlate p = makePlate(400, 300, {200, 200}, 0.2f);
  // A press only records where the hold began; nothing moves and no time is stamped until the
  // second drag.
  p.drag(250, 260, true);
  EXPECT_TRUE(p.dragging);
  EXPECT_EQ(p.grabPos, ofVec2f(250, 260));
  EXPECT_EQ(p.platePos, ofVec2f(200, 200));
  EXPECT_FLOAT_EQ(p.plateAngle, 0.2f);
  EXPECT_EQ(p.velocity, ofVec2f(0, 0));
  EXPECT_EQ(p.lastDragTime, 0);
  EXPECT_EQ(p.drawVerts, p.targetVerts);
}

struct DragCase {
  const char* name;
  float startDeg;
  ofVec2f grab;     // offset from the centre
  ofVec2f to;       // offset from the original centre
  float angleDeg;   // expected angle afterwards
  bool centreKept;  // the centre does not move
};

TEST(PlateDrag, MovesAndTurnsSoTheGrabbedPointFollows) {
  const ofVec2f centre(500, 500);
  const float c170 = std::cos(rad(170)), s170 = std::sin(rad(170));
  const float cm170 = std::cos(rad(-170)), sm170 = std::sin(rad(-170));
  // The turn is the angle between the grab and cursor offsets from the centre, weighted by how far
  // out the grab is; a grab at or beyond the 250 half-diagonal turns fully. From 175 degrees, a
  // 20-degree swing weighted 0.2929 ends at 180.86, which wraps to -179.14.
  const DragCase cases[] = {
      {"grab at the centre: only moves", 30, {0, 0}, {70, -40}, 30, false},
      {"grab at a corner distance, quarter turn", 0, {250, 0}, {0, 250}, 90, true},
      {"grab beyond the corner turns fully too", 0, {400, 0}, {0, 400}, 90, true},
      {"turn across 180 degrees wraps", 175, {125 * c170, 125 * s170}, {125 * cm170, 125 * sm170},
       -179.14f, false},
      {"turn back across -180", -175, {125 * cm170, 125 * sm170}, {125 * c170, 125 * s170},
       179.14f, false},
  };
  for (const DragCase& c : cases) {
    SCOPED_TRACE(c.name);
    vxDrag2DPlate p = makePlate(400, 300, centre, rad(c.startDeg));
    ofVec2f grab = centre + c.grab;
    ofVec2f to = centre + c.to;
    ofVec2f grabbedInSheet = inSheet(p, grab);
    p.drag(grab.x, grab.y, true);
    p.drag(to.x, to.y, true);

    EXPECT_NEAR(deg(p.plateAngle), c.angleDeg, 0.01);
    EXPECT_GE(p.plateAngle, -kPi);
    EXPECT_LE(p.plateAngle, kPi);
    // The grabbed sheet point, carried through the new pose, lands on the cursor; with a
    // full-weight turn about the centre, the centre itself stays put.
    ofVec2f landed = onCanvas(p, grabbedInSheet);
    EXPECT_NEAR(landed.x, to.x, 1e-2);
    EXPECT_NEAR(landed.y, to.y, 1e-2);
    if (c.centreKept) {
      EXPECT_NEAR(p.platePos.x, centre.x, 1e-3);
      EXPECT_NEAR(p.platePos.y, centre.y, 1e-3);
    }
    EXPECT_EQ(p.grabPos, to);
    EXPECT_EQ(p.lastDragPos, to);
    // velocity is the last cursor step, kept for a throw.
    EXPECT_EQ(p.velocity, to - grab);
    EXPECT_GT(p.lastDragTime, 0);
    // The rigid targets follow at once; the drawn vertices wait for update.
    EXPECT_NEAR(vertex(p.targetVerts, 0).x, onCanvas(p, {-200, -150}).x, 1e-2);
    EXPECT_NEAR(vertex(p.targetVerts, 0).y, onCanvas(p, {-200, -150}).y, 1e-2);
    EXPECT_NE(p.drawVerts, p.targetVerts);
  }
}

TEST(PlateDrag, TurningWeightGrowsWithTheGrabDistance) {
  // A grab halfway to the corner, pulled round a quarter turn about the centre:
  // weight 1 - cos(0.5 * pi / 2).
  vxDrag2DPlate p = makePlate(400, 300, {0, 0});
  p.drag(125, 0, true);
  p.drag(0, 125, true);
  // The half-diagonal of 400 x 300 is 250, so 125 is halfway: 0.2929 of a quarter turn is about
  // 0.46 rad.
  EXPECT_NEAR(p.plateAngle, (1 - std::cos(kPi / 4)) * kPi / 2, 1e-5);
}

TEST(PlateDrag, HugeStartAngleStillEndsInRange) {
  // An angle of 1e20 still wraps into [-pi, pi] after the turn.
  vxDrag2DPlate p = makePlate(100, 100, {0, 0}, 1e20f);
  p.drag(50, 0, true);
  p.drag(0, 50, true);
  EXPECT_GE(p.plateAngle, -kPi);
  EXPECT_LE(p.plateAngle, kPi);
}

TEST(PlateDrag, ReleaseKeepsTheStepOnlyWhenItEndsAThrow) {
  struct Case {
    const char* name;
    bool moveInReleaseFrame;  // a move after the latest update
    bool updateBeforeRelease;  // an update between the last move and the release
    ofVec2f velocity;
  };
  // A release keeps the velocity only if a move came after the latest update; an update in
  // between, or no move at all, zeroes it.
  const Case cases[] = {
      {"cursor still moving at release", true, false, {12, 5}},
      {"cursor at rest for a frame", true, true, {0, 0}},
      {"press and release without a move", false, false, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vxDrag2DPlate p = makePlate(200, 100, {300, 300});
    p.drag(300, 300, true);
    if (c.moveInReleaseFrame) p.drag(312, 305, true);
    if (c.updateBeforeRelease) p.update();
    p.drag(0, 0, false);
    EXPECT_FALSE(p.dragging);
    EXPECT_EQ(p.velocity, c.velocity);
  }
}

TEST(PlateDrag, ReleaseWithoutHoldAndCatchingAGlidingPlate) {
  vxDrag2DPlate p = makePlate(200, 100, {300, 300});
  p.drag(1, 2, false);
  EXPECT_FALSE(p.dragging);
  EXPECT_EQ(p.platePos, ofVec2f(300, 300));

  // Thrown, then caught: a press and release in a later frame stops the glide.
  p.drag(300, 300, true);
  p.drag(320, 300, true);
  p.drag(0, 0, false);
  p.update();
  ofVec2f gliding = p.platePos;
  EXPECT_GT(gliding.x, 320);
  // Pressing on the gliding plate and releasing after an update, with no move, zeroes the
  // velocity, so the plate stops where it was caught.
  p.drag(gliding.x, gliding.y, true);
  p.update();
  p.drag(0, 0, false);
  EXPECT_EQ(p.velocity, ofVec2f(0, 0));
  p.update();
  EXPECT_EQ(p.platePos, gliding);
}

TEST(PlateDrag, FlightStepThenReleaseNextFrameStaysPut) {
  // The stage's fly-in moves a plate once per frame and releases it in the frame after.
  vxDrag2DPlate p = makePlate(200, 100, {0, 0});
  // Each frame's step is followed by an update, so the release in the next frame finds no fresh
  // move and drops the velocity; the plate stays where it is.
  p.drag(0, 0, true);
  p.update();
  p.drag(40, 30, true);
  p.update();
  ofVec2f last = p.platePos;
  p.drag(480, 540, false);
  for (int i = 0; i < 5; i++) p.update();
  EXPECT_EQ(p.platePos, last);
}

TEST(PlateUpdate, GlideSlowsByATenthEachFrameAndStops) {
  vxDrag2DPlate p = makePlate(200, 100, {100, 100});
  p.drag(100, 100, true);  // at the centre: the glide only translates
  p.drag(110, 100, true);
  p.drag(0, 0, false);
  // Each update moves the plate by the velocity and then scales it by 0.9: 29 steps starting from
  // 10 add 100 * (1 - 0.9^29) = 95.29 and leave 0.471.
  ASSERT_EQ(p.velocity, ofVec2f(10, 0));
  ofVec2f start = p.grabPos;
  float step = 10;
  for (int i = 0; i < 29; i++) {
    float before = p.grabPos.x;
    p.update();
    EXPECT_NEAR(p.grabPos.x - before, step, 1e-3) << "update " << i;
    step *= 0.9f;
  }
  EXPECT_NEAR(p.grabPos.x - start.x, 95.29, 0.01);
  EXPECT_NEAR(p.velocity.x, 0.471, 0.001);
  EXPECT_NEAR(p.platePos.x, p.grabPos.x, 1e-3);
  EXPECT_FLOAT_EQ(p.plateAngle, 0);
  ofVec2f rest = p.platePos;
  // A step of 0.471 is no longer taken, though the 0.523 step before it was; the velocity stays
  // stored.
  p.update();
  EXPECT_EQ(p.platePos, rest);
  EXPECT_NEAR(p.velocity.x, 0.471, 0.001);  // kept, only no longer used
}

// The bend of an update follows the targets and the grab point that the same update's glide
// has just moved: the vertex at the grab point lands on its new place at once.
TEST(PlateUpdate, GlideComesBeforeTheBendInOneUpdate) {
  // 200 x 80 with cell 20: 11 x 5 vertices; vertex (row 2, column 5) is the centre.
  vxDrag2DPlate p = makePlate(200, 80, {480, 540});
  // Index 2 * 11 + 5 = 27 is the centre; the corner is the last vertex, (100, 40) from the centre.
  const unsigned centre = 2 * p.gridCols + 5, corner = p.vertCount - 1;
  ASSERT_EQ(vertex(p.drawVerts, centre), ofVec2f(480, 540));
  const ofVec2f cornerBefore = vertex(p.drawVerts, corner);
  p.drag(480, 540, true);  // at the centre: the glide only translates
  p.drag(490, 540, true);
  p.drag(0, 0, false);
  ASSERT_EQ(p.velocity, ofVec2f(10, 0));
  // The drags moved the targets; the drawn sheet still lies where it was.
  ASSERT_EQ(vertex(p.drawVerts, centre), ofVec2f(480, 540));

  p.update();
  // The glide moved the grab point on by 10, to (500, 540).
  EXPECT_EQ(p.grabPos, ofVec2f(500, 540));
  EXPECT_NEAR(vertex(p.drawVerts, centre).x, 500, 1e-3);
  EXPECT_NEAR(vertex(p.drawVerts, centre).y, 540, 1e-3);
  // The corner lies half the diagonal from the grab point: it closes 0.3636 of its gap of 20.
  EXPECT_NEAR(vertex(p.drawVerts, corner).x, cornerBefore.x + 20 * 0.3636f, 1e-2);
  // The glide runs along x only, so the corner's y target does not change.
  EXPECT_NEAR(vertex(p.drawVerts, corner).y, cornerBefore.y, 1e-3);
}

TEST(PlateUpdate, NoGlideWhileHeld) {
  vxDrag2DPlate p = makePlate(200, 100, {100, 100});
  p.drag(100, 100, true);
  p.drag(130, 100, true);
  ofVec2f held = p.platePos;
  p.update();
  p.update();
  EXPECT_EQ(p.platePos, held);
}

TEST(PlateUpdate, RestStaysExactlyAtRest) {
  vxDrag2DPlate p = makePlate(300, 200, {123.4f, 56.7f}, 0.77f);
  std::vector<float> before = p.drawVerts;
  for (int i = 0; i < 10; i++) p.update();
  EXPECT_EQ(p.drawVerts, before);
  EXPECT_EQ(p.targetVerts, before);
  EXPECT_EQ(p.platePos, ofVec2f(123.4f, 56.7f));
}

TEST(PlateUpdate, LagGrowsWithDistanceFromTheGrabPoint) {
  // 400 x 300: the diagonal is 500. Vertex 0 is the top-left corner at (-200, -150).
  struct Case {
    float r;  // distance from the grab point over the diagonal
    float g;  // share of the gap closed in one update
  };
  // Past one diagonal the share stays at 0.1, as r = 2 shows.
  const Case cases[] = {{0, 1}, {0.5f, 0.3636f}, {1, 0.1f}, {2, 0.1f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.r);
    vxDrag2DPlate p = makePlate(400, 300, {0, 0});
    // The grab point is set directly on row 0, so its distance to vertex 0 is r * 500; vertex 0's
    // x is then pulled 100 behind its target of -200.
    p.grabPos = ofVec2f(-200 + c.r * 500, -150);
    p.drawVerts[0] -= 100;
    p.update();
    EXPECT_NEAR(p.drawVerts[0] - (-300), 100 * c.g, 1e-2);
  }
}

TEST(PlateUpdate, BentSheetCatchesUpWithItsTargets) {
  vxDrag2DPlate p = makePlate(400, 300, {0, 0});
  p.drag(-200, -150, true);  // grab the top-left corner
  p.drag(-100, -150, true);
  p.update();
  // The grabbed corner is on its target at once, the far corner well behind.
  EXPECT_NEAR(p.drawVerts[0], p.targetVerts[0], 1e-3);
  // far is the x of the last vertex, the corner opposite the grab.
  unsigned far = 2 * (p.vertCount - 1);
  float farGap = std::fabs(p.targetVerts[far] - p.drawVerts[far]);
  EXPECT_GT(farGap, 10);
  // With every share at least 0.1, 200 updates leave at most 0.9^200 of any gap.
  for (int i = 0; i < 200; i++) p.update();
  for (unsigned n = 0; n < 2 * p.vertCount; n++) EXPECT_NEAR(p.drawVerts[n], p.targetVerts[n], 1e-3);
}

TEST(PlateLife, EmptyPlateIgnoresEverything) {
  // A plate never set up has no mesh and a zero pose; update and clear run on it without one.
  vxDrag2DPlate p;
  EXPECT_FALSE(p.meshReady);
  EXPECT_FALSE(p.hasOwnTexture);
  EXPECT_EQ(p.platePos, ofVec2f(0, 0));
  EXPECT_EQ(p.grabPos, ofVec2f(0, 0));
  EXPECT_EQ(p.lastDragPos, ofVec2f(0, 0));
  EXPECT_EQ(p.velocity, ofVec2f(0, 0));
  EXPECT_FALSE(p.plateTexture.isAllocated());
  p.update();
  p.clear();
  EXPECT_FALSE(p.meshReady);
}

TEST(PlateLife, ClearReleasesTheMesh) {
  vxDrag2DPlate p = makePlate(300, 200, {50, 50});
  p.clear();
  EXPECT_FALSE(p.meshReady);
  EXPECT_FALSE(p.hasOwnTexture);
  EXPECT_TRUE(p.drawVerts.empty());
  EXPECT_TRUE(p.targetVerts.empty());
  EXPECT_TRUE(p.texCoords.empty());
  EXPECT_TRUE(p.triIndices.empty());
  EXPECT_TRUE(p.outlineIndices.empty());
  // clear frees the storage as well as the contents.
  EXPECT_EQ(p.drawVerts.capacity(), 0u);
  // Still safe to drive after the stage has cleared it.
  p.drag(50, 50, true);
  p.drag(60, 60, true);
  p.update();
  p.clear();
  EXPECT_FALSE(p.meshReady);
}

TEST(PlateLife, CopiesOwnTheirArrays) {
  vxDrag2DPlate source = makePlate(300, 200, {50, 50}, 0.1f);
  source.drag(50, 50, true);
  source.drag(80, 60, true);
  source.update();

  // Copy construction and assignment must give each plate its own arrays; assigning over a set-up
  // 40 x 20 plate replaces its mesh.
  vxDrag2DPlate copy = source;
  vxDrag2DPlate assigned = makePlate(40, 20);
  assigned = source;
  for (const vxDrag2DPlate* c : {&copy, &assigned}) {
    EXPECT_EQ(c->drawVerts, source.drawVerts);
    EXPECT_EQ(c->targetVerts, source.targetVerts);
    EXPECT_EQ(c->texCoords, source.texCoords);
    EXPECT_EQ(c->triIndices, source.triIndices);
    EXPECT_EQ(c->outlineIndices, source.outlineIndices);
    EXPECT_NE(c->drawVerts.data(), source.drawVerts.data());
    EXPECT_NE(c->triIndices.data(), source.triIndices.data());
    EXPECT_EQ(c->vertCount, source.vertCount);
    EXPECT_EQ(c->platePos, source.platePos);
    EXPECT_TRUE(c->dragging);
  }

  std::vector<float> copied = copy.drawVerts;
  source.drag(200, 100, true);
  source.update();
  source.clear();
  // Driving and clearing the source leaves the copy's vertices and mesh as they were.
  EXPECT_EQ(copy.drawVerts, copied);
  EXPECT_TRUE(copy.meshReady);
  copy.update();
}

TEST(PlateLife, ImageSetEntriesSurviveTheListGrowingAndErasing) {
  std::vector<ImageSet> plates;
  // Twenty push_backs make the vector reallocate and copy entries, and the erase shifts the
  // entries after 3 down by one; each entry must keep a working mesh of its own width.
  for (int i = 0; i < 20; i++) {
    ImageSet entry;
    EXPECT_FALSE(entry.grabbed);
    EXPECT_FALSE(entry.hovered);
    EXPECT_FALSE(entry.movingIn);
    EXPECT_EQ(entry.moveEndTime, 0);
    EXPECT_EQ(entry.moveStart, ofVec2f(0, 0));
    EXPECT_EQ(entry.moveTarget, ofVec2f(0, 0));
    entry.plate.setup(40 + i, 20, 64, 64, {float(i), 0}, 0, false, 20);
    plates.push_back(entry);
  }
  plates[3].plate.clear();
  plates.erase(plates.begin() + 3);
  ASSERT_EQ(plates.size(), 19u);
  for (size_t i = 0; i < plates.size(); i++) {
    // After the erase, index 3 onward holds what was one place further along.
    int original = i < 3 ? int(i) : int(i) + 1;
    EXPECT_TRUE(plates[i].plate.meshReady);
    EXPECT_EQ(plates[i].plate.plateWidth, 40 + original);
    EXPECT_EQ(plates[i].plate.drawVerts.size(), 2u * plates[i].plate.vertCount);
    plates[i].plate.update();
  }
}
