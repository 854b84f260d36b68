#pragma once
#include "ofMain.h"

// A standard normal random number (Marsaglia's polar method over rand). Each call that
// draws a pair keeps its second value for the next call.
float nextGaussian();

// One smoke particle: a billboard sprite that drifts by a Gaussian velocity and fades out
// over its life.
class vxPerticle {
public:
  vxPerticle(ofVec3f position, ofImage_<unsigned char>* sprite, ofVec2f size);
  ~vxPerticle();

  // One frame: moves, ages, fades and draws the particle.
  void run();
  // One frame's movement and ageing, without drawing.
  void advance();
  // The sprite's opacity at the particle's present life.
  float alpha() const;
  bool isDead();

  ofVec3f particlePos;
  ofVec3f particleVel;
  ofVec2f billboardSize;
  ofImage_<unsigned char>* sprite;
  float life;
};
