#pragma once
// A picture lying on the canvas as a textured vertex grid. Dragging pushes it and turns it
// about its centre; the drawn grid lags behind the rigid one and so bends like paper.
#include <string>
#include <vector>

#include "ofTexture.h"
#include "ofVec2f.h"

class vxDrag2DPlate {
public:
  float plateWidth = 0;
  float plateHeight = 0;
  // Radians about the centre; positive turns +x toward +y (clockwise on the canvas).
  float plateAngle = 0;
  bool dragging = false;
  bool meshReady = false;
  ofVec2f platePos;
  bool hasOwnTexture = false;
  std::vector<float> drawVerts;       // 2 per vertex, lagging behind targetVerts
  std::vector<float> targetVerts;     // 2 per vertex, rigid positions
  std::vector<float> texCoords;       // 2 per vertex, in texture pixels
  std::vector<unsigned> triIndices;   // 3 per triangle
  std::vector<unsigned> outlineIndices;  // 2 per outline segment
  int triCount = 0;
  int outlineCount = 0;
  unsigned gridCols = 0;
  unsigned gridRows = 0;
  unsigned vertCount = 0;
  ofTexture plateTexture;
  ofVec2f lastDragPos;
  ofVec2f grabPos;
  ofVec2f velocity;
  float lastDragTime = 0;
  // A drag move came after the latest update: the cursor is still moving in this frame.
  bool movedSinceUpdate = false;

  // Loads a picture, shrinks its longer side to maxSize on the canvas and builds the mesh.
  void setup(const std::string& path, ofVec2f pos, float angle, unsigned maxSize, float cell);
  // Builds the mesh for a texture of texW x texH that the caller binds when drawing.
  void setup(int w, int h, int texW, int texH, ofVec2f pos, float angle, bool flipX, float cell);
  void clear();

  void calcToPos();
  void drag(float x, float y, bool pressed);
  void calcDragPos(float x, float y);
  void update();

  // 0: the textured sheet in white; 1: the green outline.
  void draw(unsigned mode);
  // The triangles with whatever texture and colour are current.
  void drawWidthTexCood();
  // The same for some of the triangles: indices into the vertices, three a triangle.
  void drawWidthTexCood(const std::vector<unsigned>& indices);
};
