/*
 * Each ofLight claims the first free one of eight GL light slots when constructed and frees it
 * when destroyed; enable sets colours and position on every call.
 */
#include "ofLight.h"

#include "ofLog.h"

namespace {
// GL guarantees eight lights.
const int kSlots = 8;
// True while a live ofLight holds that slot.
bool slotTaken[kSlots] = {};
}  // namespace

ofLight::ofLight() : slot(-1) {
  for (int i = 0; i < kSlots; ++i) {
    if (!slotTaken[i]) {
      slotTaken[i] = true;
      slot = i;
      return;
    }
  }
  ofLogError("ofLight") << "all " << kSlots << " lights are in use; this one gives no light";
}

ofLight::~ofLight() {
  if (slot >= 0) slotTaken[slot] = false;
}

void ofLight::enable() {
  if (slot < 0) return;
  GLenum light = static_cast<GLenum>(GL_LIGHT0 + slot);
  const GLfloat white[4] = {1, 1, 1, 1};
  const GLfloat black[4] = {0, 0, 0, 1};
  const GLfloat where[4] = {position.x, position.y, position.z, 1};
  glEnable(GL_LIGHTING);
  glLightfv(light, GL_DIFFUSE, white);
  glLightfv(light, GL_SPECULAR, white);
  glLightfv(light, GL_AMBIENT, black);
  // w = 1 makes it a point light, placed through the modelview current at this call.
  glLightfv(light, GL_POSITION, where);
  glEnable(light);
}

void ofLight::disable() {
  if (slot >= 0) glDisable(static_cast<GLenum>(GL_LIGHT0 + slot));
}
