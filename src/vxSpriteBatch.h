#pragma once
#include <vector>

#include "ofMain.h"

// Textured quads gathered in drawing order and drawn with one call from client arrays: the
// quads that drawing each sprite on its own would draw, in the same order, at a fraction of
// the cost of one draw call each.
class vxSpriteBatch {
public:
  // Drops the gathered quads.
  void clear();
  // The texture's whole picture on the rectangle (x, y) to (x + w, y + h), turned by angle
  // degrees about the z axis and then moved to at, as glTranslatef, glRotatef and
  // ofTexture::draw would place it; texW and texH are the texture's size in pixels.
  void add(const ofVec3f& at, float angle, float x, float y, float w, float h, float texW, float texH,
           float alpha);
  // Draws the gathered quads with the texture, each in white with its alpha, and leaves the
  // texture unbound, the client arrays off and the current colour as it was. An empty
  // texture draws nothing.
  void draw(ofTexture& texture);

private:
  std::vector<float> verts;      // 3 per vertex
  std::vector<float> texCoords;  // 2 per vertex
  std::vector<float> colours;    // 4 per vertex
};
