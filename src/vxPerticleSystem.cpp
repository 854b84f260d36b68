#include "vxPerticleSystem.h"

vxPerticleSystem::vxPerticleSystem() : particleSize(0, 0) {}

vxPerticleSystem::~vxPerticleSystem() {
  for (vxPerticle* p : particles) delete p;
  particles.clear();
}

void vxPerticleSystem::setup(std::string path, ofVec2f size) {
  particleSize = size;
  spriteImage.loadImage(path);
}

void vxPerticleSystem::run() {
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  size_t i = 0;
  while (i < particles.size()) {
    particles[i]->run();
    if (particles[i]->isDead()) {
      delete particles[i];
      particles.erase(particles.begin() + i);
    } else {
      ++i;
    }
  }
  glDisable(GL_BLEND);
}
