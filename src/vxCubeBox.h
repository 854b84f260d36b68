#pragma once
#include "ofMain.h"

// A closed, axis-aligned box centred at its origin, each face a grid of cells with its
// own vertices and face normal, drawn as one indexed triangle list from client memory.
class vxCubeBox {
public:
  vxCubeBox();
  ~vxCubeBox();
  vxCubeBox(const vxCubeBox&) = delete;
  vxCubeBox& operator=(const vxCubeBox&) = delete;

  // Width along x, height along y, depth along z, cells of at most cell per edge.
  // Sizes or a cell of zero or less leave the box without a mesh.
  void setup(float w, float h, float d, float cell);
  void draw();

  float* boxVerts;
  float* boxNormals;
  unsigned int* boxIndices;
  int boxTriCount;
  int boxVertCount;
  int nx;
  int ny;
  int nz;

private:
  void release();
};
