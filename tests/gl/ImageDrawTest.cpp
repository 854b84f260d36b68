/*
 * Tests of ofImage drawing. A 2 × 2 picture drawn into a buffer keeps its row order and follows
 * new pixels, and clear() frees its texture. A PNG written to disk and loaded draws in the window
 * as stored, and a failed load leaves nothing drawn.
 */
#include "GlContext.h"
#include "GlDraw.h"
#include "ImageFixtures.h"
#include "ofFbo.h"
#include "ofImage.h"

namespace {
ofPixels twoByTwo(Rgba a, Rgba b, Rgba c, Rgba d) {
  ofPixels pixels;
  pixels.allocate(2, 2, OF_IMAGE_COLOR_ALPHA);
  const Rgba all[] = {a, b, c, d};
  for (int i = 0; i < 4; i++) {
    // Pixels are stored row by row in RGBA order, so a and b form the top row and c and d the
    // bottom row.
    for (int k = 0; k < 4; k++) pixels.getPixels()[i * 4 + k] = static_cast<unsigned char>(all[i][k]);
  }
  return pixels;
}
}  // namespace

TEST_F(GlTest, AnImageDrawsItsPixelsUprightAndFollowsNewPixels) {
  ofImage image;
  image.setFromPixels(twoByTwo(red, green, blue, black));
  ofFbo fbo;
  fbo.allocate(fboSettings(2, 2));
  ofPixels out;

  fbo.begin();
  ofClear(0, 0, 0, 0);
  image.draw(0, 0, 2, 2);
  fbo.end();
  fbo.readToPixels(out);
  EXPECT_EQ(pixelAt(out, 0, 0), red);
  EXPECT_EQ(pixelAt(out, 1, 0), green);
  EXPECT_EQ(pixelAt(out, 0, 1), blue);
  EXPECT_EQ(pixelAt(out, 1, 1), black);
  EXPECT_EQ(image.getTextureReference().getWidth(), 2);

  image.setFromPixels(twoByTwo(green, green, green, green));
  fbo.begin();
  ofClear(0, 0, 0, 0);
  image.draw(0, 0, 2, 2);
  fbo.end();
  fbo.readToPixels(out);
  EXPECT_EQ(pixelAt(out, 0, 0), green);
  EXPECT_EQ(pixelAt(out, 1, 1), green);

  image.clear();
  EXPECT_FALSE(image.getTextureReference().isAllocated());
}

TEST_F(GlTest, ALoadedPictureDrawsInTheWindowAsItLooks) {
  TempDir dir;
  std::string path = dir.file("pic.png");
  // Pixel (x, y) gets red x × 100 and green y × 200, so window (7, 7) is picture column 2 with red
  // 200, and (5, 8) is row 1 with green 200.
  writeRaw(makeBitmap(3, 2, 24, [](int x, int y) { return Rgba{x * 100, y * 200, 50, 255}; }), FIF_PNG, path);
  ofImage image;
  ASSERT_TRUE(image.loadImage(path));
  image.draw(5, 7, image.getWidth(), image.getHeight());
  EXPECT_EQ(GlContext::windowPixel(5, 7), (Rgba{0, 0, 50, 255}));
  EXPECT_EQ(GlContext::windowPixel(7, 7), (Rgba{200, 0, 50, 255}));
  EXPECT_EQ(GlContext::windowPixel(5, 8), (Rgba{0, 200, 50, 255}));

  // A failed load leaves nothing to draw.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(image.loadImage(dir.file("absent.png")));
  // The captured text is discarded so the load error stays out of the test output.
  testing::internal::GetCapturedStderr();
  image.draw(20, 20, 10, 10);
  EXPECT_EQ(GlContext::windowPixel(22, 22), black);
}
