/*
 * Builds and draws a closed box centred on the origin, whose six faces are separate grids of
 * cells. setup frees any earlier mesh, checks the sizes, counts vertices and triangles, then fills
 * the three arrays face by face. draw hands those arrays to the fixed-function pipeline as one
 * indexed triangle list.
 */
#include "vxCubeBox.h"

#include <cmath>
#include <limits>

vxCubeBox::vxCubeBox()
    : boxVerts(nullptr),
      boxNormals(nullptr),
      boxIndices(nullptr),
      boxTriCount(0),
      boxVertCount(0),
      nx(0),
      ny(0),
      nz(0) {}

vxCubeBox::~vxCubeBox() { release(); }

// Pointers go back to null and counts to zero, so the destructor never deletes twice and draw sees
// boxTriCount 0.
void vxCubeBox::release() {
  delete[] boxVerts;
  delete[] boxNormals;
  delete[] boxIndices;
  boxVerts = nullptr;
  boxNormals = nullptr;
  boxIndices = nullptr;
  boxTriCount = 0;
  boxVertCount = 0;
  nx = ny = nz = 0;
}

void vxCubeBox::setup(float w, float h, float d, float cell) {
  // The old mesh goes first, so each refusal below leaves the box empty.
  release();
  // Written as !(x > 0) so that NaN is refused too.
  if (!(w > 0) || !(h > 0) || !(d > 0) || !(cell > 0)) {
    ofLogWarning("vxCubeBox") << "setup: sizes and cell must be positive (" << w << ", " << h << ", "
                              << d << ", cell " << cell << "); the box has no mesh";
    return;
  }
  // Vertices per edge are the cells plus one: w = 10 with cell = 4 gives ceil(2.5) + 1 = 4
  // vertices, 10/3 apart.
  float fx = std::ceil(w / cell) + 1;
  float fy = std::ceil(h / cell) + 1;
  float fz = std::ceil(d / cell) + 1;
  // Counted in double so the check itself cannot overflow; opposite faces share a grid, and each
  // cell gives two triangles.
  double verts = 2.0 * (double(fx) * fy + double(fx) * fz + double(fy) * fz);
  double tris = 4.0 * ((double(fx) - 1) * (fy - 1) + (double(fx) + fy - 2) * (fz - 1));
  // A third of the int range, since each array holds three values per vertex or per triangle.
  const double limit = std::numeric_limits<int>::max() / 3;
  if (!(verts <= limit) || !(tris <= limit)) {
    ofLogWarning("vxCubeBox") << "setup: " << w << " x " << h << " x " << d << " with cell " << cell
                              << " needs too many vertices; the box has no mesh";
    return;
  }
  nx = int(fx);
  ny = int(fy);
  nz = int(fz);
  boxVertCount = 2 * (nx * ny + nx * nz + ny * nz);
  boxTriCount = 4 * ((nx - 1) * (ny - 1) + (nx + ny - 2) * (nz - 1));
  boxVerts = new float[3 * boxVertCount];
  boxNormals = new float[3 * boxVertCount];
  boxIndices = new unsigned int[3 * boxTriCount];

  auto X = [&](int c) { return c * w / (nx - 1) - w / 2; };
  auto Y = [&](int r) { return r * h / (ny - 1) - h / 2; };
  auto Z = [&](int r) { return r * d / (nz - 1) - d / 2; };

  int vert = 0;
  int tri = 0;
  // One face: rows x columns vertices stored row by row, then two triangles per cell.
  auto face = [&](int rows, int cols, float normalX, float normalY, float normalZ, auto position) {
    // Indices are offsets from this face's first vertex; faces share no vertices, so each keeps
    // its own normal.
    int first = vert;
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < cols; ++c) {
        float* p = boxVerts + 3 * vert;
        position(r, c, p);
        float* n = boxNormals + 3 * vert;
        n[0] = normalX;
        n[1] = normalY;
        n[2] = normalZ;
        ++vert;
      }
    }
    for (int r = 0; r < rows - 1; ++r) {
      for (int c = 0; c < cols - 1; ++c) {
        unsigned int a = first + r * cols + c;
        unsigned int* t = boxIndices + 3 * tri;
        t[0] = a;
        t[1] = a + 1;
        t[2] = a + cols;
        t[3] = a + cols + 1;
        t[4] = a + cols;
        t[5] = a + 1;
        tri += 2;
      }
    }
  };
  auto set = [](float* p, float x, float y, float z) {
    p[0] = x;
    p[1] = y;
    p[2] = z;
  };

  face(ny, nx, 0, 0, -1, [&](int r, int c, float* p) { set(p, X(c), Y(r), -d / 2); });
  // Negating X on the opposite face reverses its winding relative to its twin.
  face(ny, nx, 0, 0, 1, [&](int r, int c, float* p) { set(p, -X(c), Y(r), d / 2); });
  face(nz, nx, 0, -1, 0, [&](int r, int c, float* p) { set(p, -X(c), -h / 2, Z(r)); });
  face(nz, nx, 0, 1, 0, [&](int r, int c, float* p) { set(p, X(c), h / 2, Z(r)); });
  face(ny, nz, -1, 0, 0, [&](int r, int c, float* p) { set(p, -w / 2, Y(r), -Z(c)); });
  face(ny, nz, 1, 0, 0, [&](int r, int c, float* p) { set(p, w / 2, Y(r), Z(c)); });
}

void vxCubeBox::draw() {
  if (boxTriCount <= 0) return;
  // No colour array left enabled by earlier drawing is read with these vertices.
  glDisableClientState(GL_COLOR_ARRAY);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glNormalPointer(GL_FLOAT, 0, boxNormals);
  glVertexPointer(3, GL_FLOAT, 0, boxVerts);
  glDrawElements(GL_TRIANGLES, 3 * boxTriCount, GL_UNSIGNED_INT, boxIndices);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
}
