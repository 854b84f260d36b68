/*
 * Tests how one particle and a particle system draw an 8 x 8 white sprite in the GL test context.
 * They cover the particle's alpha over its life, where the sprite lands around the particle's
 * position, how it blends over what is beneath, and the blend state a system run leaves behind.
 * The fixture builds the sprite before each test. Teardown resets the current colour to opaque
 * white, because a run leaves its alpha in GL_CURRENT_COLOR.
 */
#include <gtest/gtest.h>

#include "GlContext.h"
#include "vxPerticleSystem.h"

namespace {

class PerticleDraw : public GlTest {
protected:
  void SetUp() override {
    GlTest::SetUp();
    ofPixels pixels;
    std::vector<unsigned char> white(8 * 8 * 4, 255);
    pixels.setFromPixels(white.data(), 8, 8, OF_IMAGE_COLOR_ALPHA);
    sprite.setFromPixels(pixels);
  }
  void TearDown() override {
    glColor4f(1, 1, 1, 1);
    GlTest::TearDown();
  }

  // Reads the alpha of the current GL colour, which is the alpha the last run drew with.
  float currentAlpha() {
    GLfloat colour[4] = {};
    glGetFloatv(GL_CURRENT_COLOR, colour);
    return colour[3];
  }

  int redAt(int x, int y) { return GlContext::windowPixel(x, y)[0]; }

  ofImage sprite;
};

}  // namespace

// The numbers fix the fade. After the 43rd run alpha is 252.5/255, a drop of 2.5 from 255. At that
// rate, 101 more runs take 252.5 to 0 on the 144th run, when the particle also counts as dead.
TEST_F(PerticleDraw, FadesAfterItsFirst42Runs) {
  vxPerticle p(ofVec3f(), &sprite, ofVec2f(4, 4));
  p.run();
  EXPECT_FLOAT_EQ(currentAlpha(), 1);
  for (int i = 1; i < 42; ++i) p.run();
  EXPECT_FLOAT_EQ(currentAlpha(), 1) << "life 255 still draws opaque";
  p.run();
  EXPECT_NEAR(currentAlpha(), 252.5f / 255, 1e-6);
  for (int i = 43; i < 144; ++i) p.run();
  EXPECT_FLOAT_EQ(currentAlpha(), 0);
  EXPECT_TRUE(p.isDead());
}

// With its velocity zeroed so the run does not move it, a 20 x 20 sprite at (100, 80) spans about
// x 90 to 110 and y 70 to 90. The probes sit one or two pixels inside each edge and a few pixels
// beyond it.
TEST_F(PerticleDraw, SpriteIsCentredOnTheParticle) {
  vxPerticleSystem system;
  system.particleSize.set(20, 20);
  auto* p = new vxPerticle(ofVec3f(100, 80, 0), &sprite, system.particleSize);
  p->particleVel.set(0, 0, 0);
  system.particles.push_back(p);
  system.run();
  EXPECT_EQ(redAt(100, 80), 255);
  EXPECT_EQ(redAt(91, 71), 255);
  EXPECT_EQ(redAt(108, 88), 255);
  EXPECT_EQ(redAt(88, 80), 0);
  EXPECT_EQ(redAt(112, 80), 0);
  EXPECT_EQ(redAt(100, 68), 0);
  EXPECT_EQ(redAt(100, 92), 0);
}

TEST_F(PerticleDraw, FadedParticleBlendsOverWhatIsBeneath) {
  vxPerticleSystem system;
  auto* p = new vxPerticle(ofVec3f(50, 50, 0), &sprite, ofVec2f(10, 10));
  p->life = 130;  // 127.5 after the run: alpha one half
  system.particles.push_back(p);
  system.run();
  // White at alpha one half over the black window gives about 128. The position is read after the
  // run, which may have moved the particle.
  EXPECT_NEAR(redAt(int(p->particlePos.x), int(p->particlePos.y)), 128, 2);
}

// With no particles and with three, the run turns blending off even though it was on beforehand.
// It also replaces the ONE, ONE factors set here with SRC_ALPHA and ONE_MINUS_SRC_ALPHA.
TEST_F(PerticleDraw, RunLeavesBlendingOffWithItsFactors) {
  for (int count : {0, 3}) {
    SCOPED_TRACE(count);
    vxPerticleSystem system;
    for (int i = 0; i < count; ++i) system.particles.push_back(new vxPerticle(ofVec3f(), &sprite, ofVec2f(2, 2)));
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    system.run();
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GLint src = 0, dst = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &src);
    glGetIntegerv(GL_BLEND_DST_RGB, &dst);
    EXPECT_EQ(src, GL_SRC_ALPHA);
    EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
  }
}
