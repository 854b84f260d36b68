#pragma once
#include <string>
#include <vector>

#include "ofMain.h"
#include "vxPerticle.h"
#include "vxSpriteBatch.h"

// The smoke: the live particles, the sprite they share and the size of new particles.
// The owner appends particles made with new; from then on the system deletes them.
class vxPerticleSystem {
public:
  vxPerticleSystem();
  ~vxPerticleSystem();
  vxPerticleSystem(const vxPerticleSystem&) = delete;
  vxPerticleSystem& operator=(const vxPerticleSystem&) = delete;

  void setup(std::string path, ofVec2f size);
  // Runs and draws every particle once, oldest first, and deletes those that died. The
  // sprites go out in as few draw calls as there are runs of particles with one sprite.
  void run();

  std::vector<vxPerticle*> particles;
  ofImage_<unsigned char> spriteImage;
  ofVec2f particleSize;

private:
  vxSpriteBatch sprites;
};
