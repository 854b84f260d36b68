/*
 * Tests of ofFbo inside the GL test fixture. They cover allocation and read-back with rows from
 * the top, and drawing the buffer into the window, through its texture and into other buffers.
 * They also cover the multisample resolve, the restoring of viewport, matrices and binding on
 * end(), pass counts on copies, buffers of zero size, block reads and three-channel read-back.
 * Most tests draw two marks and then count non-black pixels to show that nothing else was drawn.
 */
#include <algorithm>
#include <string>

#include "GlContext.h"
#include "GlDraw.h"
#include "ImageFixtures.h"
#include "ofFbo.h"

namespace {
// Counts the pixels with any non-zero colour channel and ignores alpha, so a buffer cleared to
// opaque or transparent black counts 0.
int nonBlack(const ofPixels& pixels) {
  int count = 0;
  for (int y = 0; y < pixels.getHeight(); y++) {
    for (int x = 0; x < pixels.getWidth(); x++) {
      Rgba p = pixelAt(pixels, x, y);
      if (p[0] || p[1] || p[2]) count++;
    }
  }
  return count;
}

// Two marks that show any flip or mirror: red at (10, 5), green at (50, 40).
void drawMarks(ofFbo& fbo) {
  fbo.begin();
  ofClear(0, 0, 0, 255);
  mark(10, 5, red);
  mark(50, 40, green);
  fbo.end();
}
}  // namespace

TEST_F(GlTest, WhatIsDrawnIntoAFboKeepsItsPlaceWhereverItGoes) {
  ofFbo fbo;
  fbo.allocate(fboSettings(64, 48));
  ASSERT_TRUE(fbo.isAllocated());
  EXPECT_EQ(fbo.getWidth(), 64);
  EXPECT_EQ(fbo.getHeight(), 48);
  drawMarks(fbo);

  // Read back: row y, column x.
  ofPixels pixels;
  fbo.readToPixels(pixels);
  ASSERT_EQ(pixels.getWidth(), 64);
  ASSERT_EQ(pixels.getHeight(), 48);
  ASSERT_EQ(pixels.getNumChannels(), 4);
  EXPECT_EQ(pixelAt(pixels, 10, 5), red);
  EXPECT_EQ(pixelAt(pixels, 50, 40), green);
  EXPECT_EQ(nonBlack(pixels), 2);

  // Drawn in the window at its own size.
  GlContext::useWindow();
  fbo.draw(30, 20);
  // At offset (30, 20), the buffer's (10, 5) lands at window (40, 25) and (50, 40) lands at (80,
  // 60).
  EXPECT_EQ(GlContext::windowPixel(40, 25), red);
  EXPECT_EQ(GlContext::windowPixel(80, 60), green);
  // Row 20 + 47 - 5 = 62 is where red would land if the 48-row buffer were drawn upside down, so a
  // vertical flip fails here.
  EXPECT_EQ(GlContext::windowPixel(40, 20 + 47 - 5), black);

  // Its texel has the texture coordinates (x, y), in pixels.
  ofTexture& texture = fbo.getTextureReference();
  // A rectangle target takes texture coordinates in texels, not in 0..1, which the glTexCoord2f
  // values below depend on.
  EXPECT_EQ(texture.getTextureTarget(), static_cast<GLenum>(GL_TEXTURE_RECTANGLE_ARB));
  texture.bind();
  glBegin(GL_QUADS);
  // One coordinate at the texel centre serves all four vertices, so the whole unit quad at window
  // (0, 0) takes that single texel's colour.
  glTexCoord2f(10.5f, 5.5f);
  glVertex2f(0, 0);
  glVertex2f(1, 0);
  glVertex2f(1, 1);
  glVertex2f(0, 1);
  glTexCoord2f(50.5f, 40.5f);
  glVertex2f(1, 0);
  glVertex2f(2, 0);
  glVertex2f(2, 1);
  glVertex2f(1, 1);
  glEnd();
  texture.unbind();
  EXPECT_EQ(GlContext::windowPixel(0, 0), red);
  EXPECT_EQ(GlContext::windowPixel(1, 0), green);

  // Drawn into another buffer, once at an offset and once shifted one column left.
  ofFbo other;
  other.allocate(fboSettings(100, 100));
  other.begin();
  ofClear(0, 0, 0, 255);
  // Offset (7, 9) moves red from (10, 5) to (17, 14) and green from (50, 40) to (57, 49).
  fbo.draw(7, 9, 64, 48);
  other.end();
  other.readToPixels(pixels);
  EXPECT_EQ(pixelAt(pixels, 17, 14), red);
  EXPECT_EQ(pixelAt(pixels, 57, 49), green);
  EXPECT_EQ(nonBlack(pixels), 2);

  ofFbo shifted;
  shifted.allocate(fboSettings(64, 48));
  shifted.begin();
  ofClear(0, 0, 0, 255);
  // Shifting by -1 moves red to column 9 and green to column 49; neither mark reaches the clipped
  // left edge.
  fbo.draw(-1, 0, 64, 48);
  shifted.end();
  shifted.readToPixels(pixels);
  EXPECT_EQ(pixelAt(pixels, 9, 5), red);
  EXPECT_EQ(pixelAt(pixels, 49, 40), green);
}

TEST_F(GlTest, AMultisampledFboResolvesBeforeItIsReadOrDrawn) {
  GLint maxSamples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  // A driver with fewer than four samples fails the test rather than skipping it.
  ASSERT_GE(maxSamples, 4);

  ofFbo fbo;
  fbo.allocate(fboSettings(64, 48, 4));
  ASSERT_TRUE(fbo.isAllocated());
  EXPECT_EQ(fbo.getNumSamples(), 4);
  fbo.begin();
  // Cleared to transparent black, so pixels outside the rectangle read back as clearBlack.
  ofClear(0, 0, 0, 0);
  glColor4f(1, 0, 0, 1);
  // The 20 × 10 rectangle at (8, 4) covers columns 8..27 and rows 4..13, so (27, 13) is its last
  // pixel and (28, 13) and (8, 14) lie just outside.
  ofRect(8, 4, 20, 10);
  glColor4f(1, 1, 1, 1);
  fbo.end();

  ofPixels pixels;
  fbo.readToPixels(pixels);
  EXPECT_EQ(pixelAt(pixels, 8, 4), red);
  EXPECT_EQ(pixelAt(pixels, 27, 13), red);
  EXPECT_EQ(pixelAt(pixels, 28, 13), clearBlack);
  EXPECT_EQ(pixelAt(pixels, 8, 14), clearBlack);

  GlContext::useWindow();
  fbo.draw(0, 0, 64, 48);
  EXPECT_EQ(GlContext::windowPixel(10, 6), red);
  // Column 30 is past the rectangle's last column 27.
  EXPECT_EQ(GlContext::windowPixel(30, 6), clearBlack);

  // Drawing on without a clear adds to what is there.
  fbo.begin();
  // No ofClear follows this begin(), so the red rectangle must survive the second pass.
  mark(40, 30, green);
  fbo.end();
  fbo.readToPixels(pixels);
  EXPECT_EQ(pixelAt(pixels, 10, 6), red);
  EXPECT_EQ(pixelAt(pixels, 40, 30), green);

  // More samples than the driver has are clamped, not refused.
  ofFbo many;
  // Asks for 64 samples; allocation must still succeed, with the count reported as the driver's
  // maximum.
  many.allocate(fboSettings(16, 16, 64));
  EXPECT_TRUE(many.isAllocated());
  EXPECT_EQ(many.getNumSamples(), maxSamples);
}

TEST_F(GlTest, FboEndBringsBackTheTargetViewportAndMatrices) {
  ofFbo outer;
  outer.allocate(fboSettings(80, 60));
  ofFbo inner;
  inner.allocate(fboSettings(32, 32, 4));

  glViewport(3, 4, 100, 90);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, 10, 0, 20, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(5, 6, 7);
  // The matrix mode is left at projection so the checks below also show that end() restores the
  // mode, not just the matrices.
  glMatrixMode(GL_PROJECTION);
  GLint viewport[4];
  GLfloat projection[16];
  GLfloat modelview[16];
  glGetIntegerv(GL_VIEWPORT, viewport);
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  glGetFloatv(GL_MODELVIEW_MATRIX, modelview);

  outer.begin();
  ofClear(0, 0, 0, 255);
  inner.begin();
  // The multisampled inner buffer is filled with blue, checked later at (5, 5) and at its far
  // corner (31, 31).
  ofClear(0, 0, 255, 255);
  inner.end();
  // Back in the outer buffer, with its own view.
  mark(5, 5, red);
  outer.end();

  GLint after[4];
  GLfloat projectionAfter[16];
  GLfloat modelviewAfter[16];
  GLint mode = 0;
  GLint bound = -1;
  glGetIntegerv(GL_VIEWPORT, after);
  glGetFloatv(GL_PROJECTION_MATRIX, projectionAfter);
  glGetFloatv(GL_MODELVIEW_MATRIX, modelviewAfter);
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
  EXPECT_TRUE(std::equal(viewport, viewport + 4, after));
  EXPECT_TRUE(std::equal(projection, projection + 16, projectionAfter));
  EXPECT_TRUE(std::equal(modelview, modelview + 16, modelviewAfter));
  EXPECT_EQ(mode, GL_PROJECTION);
  // Binding 0 means the window is the draw target again after the outer end().
  EXPECT_EQ(bound, 0);

  ofPixels pixels;
  outer.readToPixels(pixels);
  EXPECT_EQ(pixelAt(pixels, 5, 5), red);
  // A single non-black pixel shows that the inner blue did not spill into the outer buffer.
  EXPECT_EQ(nonBlack(pixels), 1);
  inner.readToPixels(pixels);
  EXPECT_EQ(pixelAt(pixels, 5, 5), blue);
  EXPECT_EQ(pixelAt(pixels, 31, 31), blue);
}

// What draws into a buffer counts as a pass into it, a copy among them: a cached buffer
// (the canvas) is drawn again when its count moved.
TEST_F(GlTest, ACopyIntoAnFboCountsAsAPassIntoItAndNotIntoItsSource) {
  ofFbo from, to;
  from.allocate(fboSettings(64, 64));
  to.allocate(fboSettings(64, 64));
  // The test takes counts before and after, and only asserts that the target's count changed, not
  // by how much.
  const unsigned long fromBefore = from.getPassCount(), toBefore = to.getPassCount();
  from.copyTo(to, 0, 0, 64, 64, 0, 0);
  EXPECT_NE(to.getPassCount(), toBefore);
  EXPECT_EQ(from.getPassCount(), fromBefore);
}

TEST_F(GlTest, AnFboOfNoSizeDoesNothing) {
  // Zero width, zero height, and zero width with multisampling each have to come out unallocated.
  for (ofFbo::Settings settings : {fboSettings(0, 0), fboSettings(0, 100), fboSettings(100, 0, 4)}) {
    ofFbo fbo;
    fbo.allocate(settings);
    EXPECT_FALSE(fbo.isAllocated());
    EXPECT_EQ(fbo.getWidth(), 0);
    // begin() and end() on an unallocated buffer leave the window bound, so the mark goes to
    // window pixel (12, 12).
    fbo.begin();
    mark(12, 12, red);
    fbo.end();
    fbo.draw(0, 0, 50, 50);
    ofPixels pixels;
    fbo.readToPixels(pixels);
    EXPECT_FALSE(pixels.isAllocated());
  }
  // The marks went to the window, which is still the target.
  EXPECT_EQ(GlContext::windowPixel(12, 12), red);
  EXPECT_EQ(GlContext::windowPixel(1, 1), black);
}

TEST_F(GlTest, ABlockReadsBackOnlyWhatLiesInIt) {
  ofFbo fbo;
  fbo.allocate(fboSettings(64, 48));
  drawMarks(fbo);
  ofPixels pixels;
  // The block at (8, 3) sized 44 × 38 maps red (10, 5) to (2, 2) and green (50, 40) to (42, 37).
  fbo.readToPixels(pixels, 8, 3, 44, 38);
  ASSERT_EQ(pixels.getWidth(), 44);
  ASSERT_EQ(pixels.getHeight(), 38);
  EXPECT_EQ(pixelAt(pixels, 2, 2), red);
  EXPECT_EQ(pixelAt(pixels, 42, 37), green);
  EXPECT_EQ(nonBlack(pixels), 2);
  // The block at (50, 40) sized 14 × 8 ends exactly at the 64 × 48 edge, and green sits at its
  // origin.
  fbo.readToPixels(pixels, 50, 40, 14, 8);
  EXPECT_EQ(pixelAt(pixels, 0, 0), green);
  EXPECT_EQ(nonBlack(pixels), 1);

  struct Case {
    int x, y, w, h;
  };
  // Each case breaks one bound: x or y negative, 55 + 10 past width 64, 40 + 9 past height 48,
  // zero width, negative height.
  const Case outside[] = {{-1, 0, 10, 10}, {0, -1, 10, 10}, {55, 0, 10, 10}, {0, 40, 10, 9}, {0, 0, 0, 10}, {0, 0, 10, -1}};
  for (const Case& c : outside) {
    // Each case's stderr is captured separately, so each error line is compared on its own.
    testing::internal::CaptureStderr();
    fbo.readToPixels(pixels, c.x, c.y, c.w, c.h);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[ofFbo:error] readToPixels(): the block of " + std::to_string(c.w) + " x " + std::to_string(c.h) +
                  " at (" + std::to_string(c.x) + ", " + std::to_string(c.y) + ") is not inside the buffer of 64 x 48\n");
    // The pixels were allocated by the earlier read, so a failed read must also free them.
    EXPECT_FALSE(pixels.isAllocated());
  }
}

TEST_F(GlTest, AnRgbFboReadsBackThreeChannels) {
  ofFbo::Settings settings = fboSettings(5, 3);
  settings.internalformat = GL_RGB;
  ofFbo fbo;
  fbo.allocate(settings);
  ASSERT_TRUE(fbo.isAllocated());
  fbo.begin();
  ofClear(0, 0, 0, 255);
  // (4, 2) is the last column and row of the 5 × 3 buffer.
  mark(4, 2, green);
  fbo.end();
  ofPixels pixels;
  // Allocated with four channels so the test shows that read-back adopts the buffer's
  // three-channel format.
  pixels.allocate(5, 3, OF_IMAGE_COLOR_ALPHA);
  fbo.readToPixels(pixels);
  ASSERT_EQ(pixels.getNumChannels(), 3);
  EXPECT_EQ(pixelAt(pixels, 4, 2), green);
  EXPECT_EQ(pixelAt(pixels, 0, 0), black);
}
