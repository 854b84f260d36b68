/*
 * Particle motion and fading, plus the Gaussian draws that scatter each new particle's velocity.
 * run advances the particle, then draws its sprite in white with the faded alpha.
 */
#include "vxPerticle.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

float nextGaussian() {
  static bool count = false;
  static double nextGaussianVal = 0;
  if (count) {
    count = false;
    return float(nextGaussianVal);
  }
  double u1, u2, s;
  // Points are drawn again until they fall inside the unit circle and off its centre, so the log
  // below is finite.
  do {
    u1 = 2 * (std::rand() / 2147483647.0) - 1;
    u2 = 2 * (std::rand() / 2147483647.0) - 1;
    s = u1 * u1 + u2 * u2;
  } while (s >= 1 || s == 0);
  double m = std::sqrt(-2 * std::log(s) / s);
  nextGaussianVal = u2 * m;
  count = true;
  return float(u1 * m);
}

vxPerticle::vxPerticle(ofVec3f position, ofImage_<unsigned char>* sprite, ofVec2f size)
    : particlePos(position), billboardSize(size), sprite(sprite) {
  float gx = nextGaussian();
  float gy = nextGaussian();
  float gz = nextGaussian();
  // The mean velocity is one unit toward −y a frame, spread by 0.3 on each axis.
  particleVel.set(gx * 0.3f, gy * 0.3f - 1, gz * 0.3f);
  life = 360;
}

vxPerticle::~vxPerticle() {}

void vxPerticle::run() {
  advance();
  glColor4f(1, 1, 1, alpha());
  if (sprite == nullptr) return;
  glPushMatrix();
  glTranslatef(particlePos.x, particlePos.y, particlePos.z);
  sprite->draw(-0.5f * billboardSize.x, -0.5f * billboardSize.y, billboardSize.x, billboardSize.y);
  glPopMatrix();
}

void vxPerticle::advance() {
  particlePos += particleVel;
  life -= 2.5f;
}

// Opaque while life is at least 255, which lasts 42 frames from 360 at 2.5 a frame; then it fades
// linearly to 0 by frame 144.
float vxPerticle::alpha() const { return std::min(1.0f, life / 255); }

bool vxPerticle::isDead() { return life <= 0; }
