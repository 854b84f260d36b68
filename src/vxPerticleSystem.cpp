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
  // Each particle as its own run would draw it: its sprite centred on it, in white with its
  // alpha; consecutive particles with one sprite share a draw call.
  ofImage_<unsigned char>* batchSprite = nullptr;
  const bool any = !particles.empty();
  float lastAlpha = 1;
  sprites.clear();
  size_t i = 0;
  while (i < particles.size()) {
    vxPerticle* p = particles[i];
    p->advance();
    lastAlpha = p->alpha();
    if (p->sprite != batchSprite) {
      if (batchSprite) sprites.draw(batchSprite->getTextureReference());
      sprites.clear();
      batchSprite = p->sprite;
    }
    if (p->sprite) {
      ofTexture& texture = p->sprite->getTextureReference();
      ofVec2f size = p->billboardSize;
      sprites.add(p->particlePos, 0, -0.5f * size.x, -0.5f * size.y, size.x, size.y, texture.getWidth(),
                  texture.getHeight(), lastAlpha);
    }
    if (p->isDead()) {
      delete p;
      particles.erase(particles.begin() + i);
    } else {
      ++i;
    }
  }
  if (batchSprite) sprites.draw(batchSprite->getTextureReference());
  // The colour the last particle's run leaves, as when each drew itself.
  if (any) glColor4f(1, 1, 1, lastAlpha);
  glDisable(GL_BLEND);
}
