/*
 * Checks the mesh that vxCubeBox::setup builds for a box centred on the origin. Each of the six
 * faces is a grid of equal cells no larger than the cell size, with its own block of vertices, one
 * normal per vertex and two triangles per cell. The case table gives the expected grid counts and
 * vertex and triangle totals. The tests then check positions, normals, winding, total area and how
 * corners are shared. They also check that bad input or a second setup leaves the arrays
 * consistent, and that a new box with no arrays can still be drawn.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>

#include "vxCubeBox.h"

namespace {

// Vertices and normals are flat float arrays holding three floats per vertex, so vertex i starts
// at 3 * i.
ofVec3f vertexOf(const vxCubeBox& box, int i) {
  return {box.boxVerts[3 * i], box.boxVerts[3 * i + 1], box.boxVerts[3 * i + 2]};
}

ofVec3f normalOf(const vxCubeBox& box, int i) {
  return {box.boxNormals[3 * i], box.boxNormals[3 * i + 1], box.boxNormals[3 * i + 2]};
}

struct BoxCase {
  float w, h, d, cell;
  int nx, ny, nz, verts, tris;
};

// nx, ny and nz count vertices along each axis: one more than size / cell rounded up, so 1080 /
// 100 = 10.8 gives 11 cells and 12 vertices. Faces 0 and 1 hold nx·ny vertices, faces 2 and 3
// nx·nz, faces 4 and 5 ny·nz. For the first case that is 36 + 36 + 6 + 6 + 24 + 24 = 132, and two
// triangles per cell give 44 + 44 + 4 + 4 + 22 + 22 = 140.
const BoxCase boxes[] = {
    {200, 1080, 20, 100, 3, 12, 2, 132, 140},
    {3, 2, 1, 1, 4, 3, 2, 52, 44},
    {1, 1, 1, 5, 2, 2, 2, 24, 12},
    {10.5f, 7, 0.25f, 2, 7, 5, 2, 118, 136},
};

}  // namespace

TEST(CubeBox, NewBoxHasNoMeshAndDrawsNothing) {
  vxCubeBox box;
  EXPECT_EQ(box.boxVertCount, 0);
  EXPECT_EQ(box.boxTriCount, 0);
  EXPECT_EQ(box.boxVerts, nullptr);
  box.draw();
}

TEST(CubeBox, CountsFollowTheGrid) {
  for (const BoxCase& c : boxes) {
    vxCubeBox box;
    box.setup(c.w, c.h, c.d, c.cell);
    SCOPED_TRACE(testing::Message() << c.w << " " << c.h << " " << c.d << " " << c.cell);
    EXPECT_EQ(box.nx, c.nx);
    EXPECT_EQ(box.ny, c.ny);
    EXPECT_EQ(box.nz, c.nz);
    EXPECT_EQ(box.boxVertCount, c.verts);
    EXPECT_EQ(box.boxTriCount, c.tris);
    // Every index must name an existing vertex, or drawing would read past the arrays.
    for (int i = 0; i < 3 * box.boxTriCount; ++i) ASSERT_LT(box.boxIndices[i], unsigned(box.boxVertCount));
  }
}

TEST(CubeBox, SlabFacesStartWhereTheTableSays) {
  vxCubeBox box;
  box.setup(200, 1080, 20, 100);
  struct Quoted {
    int index;
    ofVec3f pos, normal;
  };
  // Vertex 3 begins row 1 of face 0 because rows hold nx = 3 vertices. The 11 cells split 1080
  // evenly into 98.1818 each, so it sits at -540 + 98.1818 = -441.818 rather than one cell size
  // up.
  const Quoted quoted[] = {
      {0, {-100, -540, -10}, {0, 0, -1}},
      {3, {-100, -441.818182f, -10}, {0, 0, -1}},
      {36, {100, -540, 10}, {0, 0, 1}},
      {72, {100, -540, -10}, {0, -1, 0}},
      {78, {-100, 540, -10}, {0, 1, 0}},
      {84, {-100, -540, 10}, {-1, 0, 0}},
      {108, {100, -540, -10}, {1, 0, 0}},
  };
  for (const Quoted& q : quoted) {
    SCOPED_TRACE(q.index);
    ofVec3f p = vertexOf(box, q.index);
    EXPECT_NEAR(p.x, q.pos.x, 1e-3);
    EXPECT_NEAR(p.y, q.pos.y, 1e-3);
    EXPECT_NEAR(p.z, q.pos.z, 1e-3);
    EXPECT_EQ(normalOf(box, q.index), q.normal);
  }
}

TEST(CubeBox, SlabTrianglesPerFaceAndFirstIndices) {
  vxCubeBox box;
  box.setup(200, 1080, 20, 100);
  // Faces 0..5 have 44, 44, 4, 4, 22, 22 triangles; every triangle of a face uses only that
  // face's vertex block.
  const int triangles[6] = {44, 44, 4, 4, 22, 22};
  // Each face's block starts at the running sum of the earlier faces' vertex counts, and the last
  // entry is the total.
  const int firstVertex[7] = {0, 36, 72, 78, 84, 108, 132};
  int tri = 0;
  for (int f = 0; f < 6; ++f) {
    for (int t = 0; t < triangles[f]; ++t, ++tri) {
      for (int k = 0; k < 3; ++k) {
        unsigned int i = box.boxIndices[3 * tri + k];
        ASSERT_GE(i, unsigned(firstVertex[f])) << "face " << f;
        ASSERT_LT(i, unsigned(firstVertex[f + 1])) << "face " << f;
      }
    }
  }
  EXPECT_EQ(tri, box.boxTriCount);

  // Returns the six indices of two consecutive triangles, which together make one cell.
  auto six = [&](int firstTriangle) {
    std::vector<unsigned int> v(box.boxIndices + 3 * firstTriangle, box.boxIndices + 3 * firstTriangle + 6);
    return v;
  };
  // Each cell becomes (a, a+1, a+row) and (a+row+1, a+row, a+1), where row is the face's row
  // length. That is 3 on face 0, and 2 on face 4, which starts at triangle 96 = 44 + 44 + 4 + 4.
  EXPECT_EQ(six(0), (std::vector<unsigned int>{0, 1, 3, 4, 3, 1}));
  EXPECT_EQ(six(44), (std::vector<unsigned int>{36, 37, 39, 40, 39, 37}));
  EXPECT_EQ(six(96), (std::vector<unsigned int>{84, 85, 86, 87, 86, 85}));
}

TEST(CubeBox, ExactMultipleGivesCellsOfTheCellSize) {
  vxCubeBox box;
  // 3 / 1 and 2 / 1 divide exactly, so the cells come out exactly one cell size wide.
  box.setup(3, 2, 1, 1);
  // Face 0 row 0 runs x = -1.5, -0.5, 0.5, 1.5; its rows are y = -1, 0, 1.
  for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(vertexOf(box, c).x, -1.5f + c);
  for (int r = 0; r < 3; ++r) EXPECT_FLOAT_EQ(vertexOf(box, 4 * r).y, -1.0f + r);
}

TEST(CubeBox, EveryVertexLiesOnItsFaceWithItsNormal) {
  for (const BoxCase& c : boxes) {
    vxCubeBox box;
    box.setup(c.w, c.h, c.d, c.cell);
    const float half[3] = {c.w / 2, c.h / 2, c.d / 2};
    for (int i = 0; i < box.boxVertCount; ++i) {
      ofVec3f p = vertexOf(box, i), n = normalOf(box, i);
      EXPECT_FLOAT_EQ(n.length(), 1.0f);
      const float pc[3] = {p.x, p.y, p.z}, nc[3] = {n.x, n.y, n.z};
      for (int a = 0; a < 3; ++a) {
        // Normals are unit axis vectors, and the one non-zero component decides which half-size
        // the matching coordinate must equal, with its sign.
        if (nc[a] != 0) {
          EXPECT_FLOAT_EQ(pc[a], nc[a] * half[a]) << "vertex " << i;
        }
        // The other coordinates must stay inside the box, with a small relative allowance for
        // rounding.
        EXPECT_LE(std::fabs(pc[a]), half[a] * 1.0001f) << "vertex " << i;
      }
    }
  }
}

TEST(CubeBox, EveryCornerOccursThreeTimesWithThreeNormals) {
  for (const BoxCase& c : boxes) {
    vxCubeBox box;
    box.setup(c.w, c.h, c.d, c.cell);
    std::map<std::tuple<float, float, float>, std::set<std::tuple<float, float, float>>> corners;
    std::map<std::tuple<float, float, float>, int> seen;
    for (int i = 0; i < box.boxVertCount; ++i) {
      ofVec3f p = vertexOf(box, i), n = normalOf(box, i);
      // A corner has all three coordinates at plus or minus half the size; the 1e-4 tolerance
      // absorbs float rounding.
      bool corner = std::fabs(std::fabs(p.x) - c.w / 2) < 1e-4f && std::fabs(std::fabs(p.y) - c.h / 2) < 1e-4f &&
                    std::fabs(std::fabs(p.z) - c.d / 2) < 1e-4f;
      if (!corner) continue;
      // The key is the signs of the coordinates, so the eight corners give eight keys.
      auto key = std::make_tuple(p.x > 0 ? 1.f : -1.f, p.y > 0 ? 1.f : -1.f, p.z > 0 ? 1.f : -1.f);
      ++seen[key];
      corners[key].insert(std::make_tuple(n.x, n.y, n.z));
    }
    EXPECT_EQ(seen.size(), 8u);
    for (auto& [key, count] : seen) {
      // Three copies with three different normals show that faces do not share a corner vertex:
      // each face meeting there holds its own copy.
      EXPECT_EQ(count, 3);
      EXPECT_EQ(corners[key].size(), 3u);
      // Each normal points out of the box at this corner.
      for (auto& n : corners[key]) {
        float dot = std::get<0>(n) * std::get<0>(key) + std::get<1>(n) * std::get<1>(key) +
                    std::get<2>(n) * std::get<2>(key);
        EXPECT_FLOAT_EQ(dot, 1.0f);
      }
    }
  }
}

TEST(CubeBox, EveryTriangleWindsInward) {
  for (const BoxCase& c : boxes) {
    vxCubeBox box;
    box.setup(c.w, c.h, c.d, c.cell);
    for (int t = 0; t < box.boxTriCount; ++t) {
      unsigned int a = box.boxIndices[3 * t], b = box.boxIndices[3 * t + 1], s = box.boxIndices[3 * t + 2];
      ofVec3f p = vertexOf(box, a), q = vertexOf(box, b), r = vertexOf(box, s);
      // By the right-hand rule, (q - p) × (r - p) is the triangle's face normal. It must be
      // non-zero and point against the stored outward normal.
      ofVec3f cross = (q - p).cross(r - p);
      EXPECT_GT(cross.length(), 0.0f) << "triangle " << t << " is degenerate";
      EXPECT_LT(cross.dot(normalOf(box, a)), 0.0f) << "triangle " << t;
      // All three vertices of a triangle come from one face's block, so their normals match.
      EXPECT_EQ(normalOf(box, a), normalOf(box, b));
      EXPECT_EQ(normalOf(box, a), normalOf(box, s));
    }
  }
}

TEST(CubeBox, CellsCoverEachFaceOnce) {
  // The triangles' areas add up to the box's surface.
  for (const BoxCase& c : boxes) {
    vxCubeBox box;
    box.setup(c.w, c.h, c.d, c.cell);
    double area = 0;
    for (int t = 0; t < box.boxTriCount; ++t) {
      ofVec3f p = vertexOf(box, box.boxIndices[3 * t]), q = vertexOf(box, box.boxIndices[3 * t + 1]),
              r = vertexOf(box, box.boxIndices[3 * t + 2]);
      // Half the cross product's length is the triangle's area; a gap or overlap between cells
      // would change the sum.
      area += 0.5 * (q - p).cross(r - p).length();
    }
    double surface = 2.0 * (double(c.w) * c.h + double(c.w) * c.d + double(c.h) * c.d);
    // The tolerance is 1e-4 of the surface, so it scales with the box.
    EXPECT_NEAR(area, surface, surface * 1e-4);
  }
}

TEST(CubeBox, NonPositiveSizesOrCellGiveNoMesh) {
  // These cases are zero, negative and NaN sizes or cell, plus one with positive sides that would
  // need about 1e30 / 1e-3 = 1e33 cells per side.
  const float bad[][4] = {{0, 10, 10, 1}, {10, -1, 10, 1}, {10, 10, 0, 1}, {10, 10, 10, 0},
                          {10, 10, 10, -2}, {NAN, 10, 10, 1}, {1e30f, 1e30f, 1, 1e-3f}};
  for (const auto& b : bad) {
    vxCubeBox box;
    // A valid mesh is built first, so the failed setup has to drop it rather than merely never
    // build one.
    box.setup(4, 4, 4, 1);
    testing::internal::CaptureStdout();
    box.setup(b[0], b[1], b[2], b[3]);
    std::string out = testing::internal::GetCapturedStdout();
    // Each refusal prints a line tagged [vxCubeBox:warning] to stdout.
    EXPECT_NE(out.find("[vxCubeBox:warning]"), std::string::npos) << out;
    EXPECT_EQ(box.boxVertCount, 0);
    EXPECT_EQ(box.boxTriCount, 0);
    EXPECT_EQ(box.boxVerts, nullptr);
    EXPECT_EQ(box.boxIndices, nullptr);
    box.draw();
  }
}

TEST(CubeBox, SecondSetupReplacesTheMesh) {
  vxCubeBox box;
  box.setup(200, 1080, 20, 100);
  // The second setup's counts and indices must replace the first's, so no index may still point
  // into the old 132-vertex mesh.
  box.setup(3, 2, 1, 1);
  EXPECT_EQ(box.boxVertCount, 52);
  EXPECT_EQ(box.boxTriCount, 44);
  for (int i = 0; i < 3 * box.boxTriCount; ++i) ASSERT_LT(box.boxIndices[i], 52u);
}
