/*
 * Gathers textured quads into parallel vertex, texture and colour arrays, then draws them all in
 * one call. add is called repeatedly between clear and draw, and draw leaves the arrays in place.
 */
#include "vxSpriteBatch.h"

#include <cmath>

void vxSpriteBatch::clear() {
  verts.clear();
  texCoords.clear();
  colours.clear();
}

void vxSpriteBatch::add(const ofVec3f& at, float angle, float x, float y, float w, float h, float texW, float texH,
                        float alpha) {
  double radians = angle * PI / 180.0;
  float c = static_cast<float>(std::cos(radians));
  float s = static_cast<float>(std::sin(radians));
  // The corners in ofTexture::draw's order.
  const float corners[4][4] = {{x, y, 0, 0}, {x + w, y, texW, 0}, {x + w, y + h, texW, texH}, {x, y + h, 0, texH}};
  for (const float* corner : corners) {
    // Each corner is turned about the origin, then moved by at; for example, angle 90 sends corner
    // (w, 0) to (at.x, at.y + w).
    verts.push_back(at.x + (corner[0] * c - corner[1] * s));
    verts.push_back(at.y + (corner[0] * s + corner[1] * c));
    verts.push_back(at.z);
    texCoords.push_back(corner[2]);
    texCoords.push_back(corner[3]);
    colours.insert(colours.end(), {1.0f, 1.0f, 1.0f, alpha});
  }
}

void vxSpriteBatch::draw(ofTexture& texture) {
  if (verts.empty() || !texture.isAllocated()) return;
  // The colour array leaves the current colour undefined; it is put back.
  GLfloat colour[4];
  glGetFloatv(GL_CURRENT_COLOR, colour);
  texture.bind();
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, verts.data());
  glTexCoordPointer(2, GL_FLOAT, 0, texCoords.data());
  glColorPointer(4, GL_FLOAT, 0, colours.data());
  // Each quad has four vertices of three floats each, so the vertex count is the size over 3; for
  // example, two sprites give 24 floats and 8 vertices.
  glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(verts.size() / 3));
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  texture.unbind();
  glColor4fv(colour);
}
