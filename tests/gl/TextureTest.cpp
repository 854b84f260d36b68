/*
 * Tests ofTexture against a live GL context set up by GlTest. The areas covered are copies sharing
 * one GL texture name, uploaded data read back through an offscreen buffer, subsection drawing,
 * and refusals for empty or oversized textures and data. Most drawing checks go through
 * drawnAtOwnSize. It renders a texture into a cleared buffer of the same size, so pixelAt can
 * compare each drawn pixel with the texel it should show.
 */
#include <vector>

#include "GlContext.h"
#include "GlDraw.h"
#include "ImageFixtures.h"
#include "ofFbo.h"
#include "ofTexture.h"

namespace {
// Draws texture at its own size into a cleared buffer of that size and reads it back.
ofPixels drawnAtOwnSize(ofTexture& texture) {
  ofFbo fbo;
  // The buffer takes the texture's own size, so draw(0, 0) covers it exactly and each drawn pixel
  // is one texel.
  fbo.allocate(fboSettings(static_cast<int>(texture.getWidth()), static_cast<int>(texture.getHeight())));
  fbo.begin();
  // Clearing to transparent black makes any pixel the texture did not reach read as 0, 0, 0, 0.
  ofClear(0, 0, 0, 0);
  texture.draw(0, 0);
  fbo.end();
  ofPixels pixels;
  fbo.readToPixels(pixels);
  return pixels;
}
}  // namespace

TEST_F(GlTest, TextureCopiesShareOneGlTextureAndTheLastReferenceDeletesIt) {
  ofTexture a;
  a.allocate(4, 4, GL_RGBA, true);
  GLuint id = a.getTextureId();
  ASSERT_TRUE(glIsTexture(id));
  ofTexture b = a;
  ofTexture c;
  c = b;
  EXPECT_EQ(b.getTextureId(), id);
  EXPECT_EQ(c.getTextureId(), id);
  EXPECT_EQ(c.getWidth(), 4);

  // Clearing one copy drops only that copy's reference: a reads as unallocated with id 0, while b
  // and c still keep the GL name alive.
  a.clear();
  EXPECT_FALSE(a.isAllocated());
  EXPECT_EQ(a.getTextureId(), 0u);
  EXPECT_TRUE(glIsTexture(id));
  b.clear();
  EXPECT_TRUE(glIsTexture(id));
  EXPECT_TRUE(c.isAllocated());
  c.clear();
  // c held the last reference, so clearing it deletes the name and glIsTexture turns false.
  EXPECT_FALSE(glIsTexture(id));

  // Copies going out of scope let go as well.
  {
    ofTexture d;
    d.allocate(2, 2, GL_RGB, true);
    id = d.getTextureId();
    // d and its three copies all hold one name; it goes only when the last of the four is
    // destroyed at the closing brace.
    std::vector<ofTexture> copies(3, d);
  }
  EXPECT_FALSE(glIsTexture(id));

  // A copy allocated anew gets a texture of its own; the others keep the old one.
  ofTexture e;
  e.allocate(4, 4, GL_RGB, true);
  ofTexture f = e;
  // Allocating again gives f a fresh name rather than resizing the shared one, so e keeps its 4 x
  // 4 texture.
  f.allocate(8, 8, GL_RGB, true);
  EXPECT_NE(f.getTextureId(), e.getTextureId());
  EXPECT_TRUE(glIsTexture(e.getTextureId()));
  EXPECT_EQ(e.getWidth(), 4);
  EXPECT_EQ(f.getWidth(), 8);
}

TEST_F(GlTest, UploadedRowsOfAnyLengthDrawWithRowZeroOnTop) {
  // Rows of 3 RGB pixels are 9 bytes long: not a multiple of GL's default alignment of 4.
  const unsigned char rgb[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 40, 50, 60, 70, 80, 90};
  const unsigned char grey[] = {0, 128, 255};
  struct Case {
    const unsigned char* data;
    int width, height, format;
    bool rectangle;
    // Expected colours are indexed y * width + x, with row 0 as the top row of the drawn buffer.
    std::vector<Rgba> expected;
  };
  const Case cases[] = {
      {rgb, 3, 2, GL_RGB, true, {red, green, blue, {10, 20, 30, 255}, {40, 50, 60, 255}, {70, 80, 90, 255}}},
      {rgb, 3, 2, GL_RGB, false, {red, green, blue, {10, 20, 30, 255}, {40, 50, 60, 255}, {70, 80, 90, 255}}},
      {grey, 3, 1, GL_LUMINANCE, true, {{0, 0, 0, 255}, {128, 128, 128, 255}, {255, 255, 255, 255}}},
  };
  for (const Case& c : cases) {
    ofTexture texture;
    texture.allocate(c.width, c.height, c.format, c.rectangle);
    EXPECT_EQ(texture.getTextureTarget(),
              static_cast<GLenum>(c.rectangle ? GL_TEXTURE_RECTANGLE_ARB : GL_TEXTURE_2D));
    // For the 3 x 2 RGB case, row 1 starts at byte 9. With rows padded to 4 bytes GL would read it
    // from byte 12, so the second row only matches if the upload handles unpadded rows.
    texture.loadData(c.data, c.width, c.height, c.format);
    ofPixels pixels = drawnAtOwnSize(texture);
    ASSERT_EQ(pixels.getWidth(), c.width);
    for (int y = 0; y < c.height; y++) {
      for (int x = 0; x < c.width; x++) {
        EXPECT_EQ(pixelAt(pixels, x, y), c.expected[y * c.width + x]) << c.format << " " << x << "," << y;
      }
    }
  }
  // After the uploads the unpack alignment must be back at GL's default of 4, so any change
  // loadData makes is undone.
  GLint alignment = 0;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  EXPECT_EQ(alignment, 4);
}

// A block of a texture far from its origin, drawn pixel for pixel at another place: each
// pixel shows its own texel, unfiltered, for a rectangle and for a 2D texture.
TEST_F(GlTest, ASubsectionDrawsItsBlockPixelForPixel) {
  // Every texel of its own colour, 4000 wide so that the block's coordinates are large.
  const int w = 4000, h = 4;
  std::vector<unsigned char> texels(size_t(w) * h * 4);
  // Alpha bytes are 255 and the other channels are (i * 7) % 251. For example, bytes 0 to 3 are 0,
  // 7, 14, 255, so neighbouring texels differ.
  for (size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<unsigned char>(i % 4 == 3 ? 255 : (i * 7) % 251);
  for (bool rectangle : {true, false}) {
    SCOPED_TRACE(rectangle ? "rectangle" : "2D");
    ofTexture texture;
    texture.allocate(w, h, GL_RGBA, rectangle);
    texture.loadData(texels.data(), w, h, GL_RGBA);
    ofFbo fbo;
    fbo.allocate(fboSettings(64, 8));
    fbo.begin();
    ofClear(0, 0, 0, 0);
    // Draws a 50 x 3 block at canvas (3, 2), taken from texel (3901, 1). Pixel (x, y) then shows
    // texel (x - 3 + 3901, y - 2 + 1); for example, pixel (52, 4) shows texel (3950, 3).
    texture.drawSubsection(3, 2, 50, 3, 3901, 1);
    fbo.end();
    ofPixels pixels;
    fbo.readToPixels(pixels);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 64; ++x) {
        bool inside = x >= 3 && x < 53 && y >= 2 && y < 5;
        const unsigned char* t = &texels[(size_t(y - 2 + 1) * w + (x - 3 + 3901)) * 4];
        Rgba expected = inside ? Rgba{t[0], t[1], t[2], t[3]} : clearBlack;
        // ASSERT_EQ leaves the test at the first wrong pixel instead of reporting each of the 512.
        ASSERT_EQ(pixelAt(pixels, x, y), expected) << x << "," << y;
      }
    }
  }
}

TEST_F(GlTest, AnEmptyTextureDrawsNothingAndBreaksNothing) {
  ofTexture texture;
  // A 0 x 0 allocation leaves the texture unallocated. Every later load, draw and bind call must
  // then do nothing, raise no GL error and leave the window black.
  texture.allocate(0, 0, GL_RGB, true);
  EXPECT_FALSE(texture.isAllocated());
  EXPECT_EQ(texture.getWidth(), 0);
  texture.loadData(nullptr, 0, 0, GL_RGB);
  texture.draw(10, 10, 50, 50);
  texture.draw(10, 10);
  texture.drawSubsection(10, 10, 5, 5, 1, 1);
  texture.bind();
  texture.unbind();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_EQ(GlContext::windowPixel(20, 20), black);

  // Later drawing goes on as before.
  mark(20, 20, red);
  EXPECT_EQ(GlContext::windowPixel(20, 20), red);
}

TEST_F(GlTest, PixelsLargerThanTheTextureAreRefusedWithALine) {
  const unsigned char data[4 * 4 * 3] = {};
  ofTexture texture;
  texture.allocate(2, 2, GL_RGB, true);
  testing::internal::CaptureStderr();
  texture.loadData(data, 4, 4, GL_RGB);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[ofTexture:error] loadData(): 4 x 4 pixels do not fit the texture of 2 x 2\n");
  ofTexture empty;
  testing::internal::CaptureStderr();
  // A texture never allocated reports its size as 0 x 0, so even a 1 x 1 upload is refused.
  empty.loadData(data, 1, 1, GL_RGB);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[ofTexture:error] loadData(): 1 x 1 pixels do not fit the texture of 0 x 0\n");
}

TEST_F(GlTest, ATextureBeyondTheDriversLimitStaysEmptyWithALine) {
  GLint limit = 0;
  glGetIntegerv(GL_MAX_RECTANGLE_TEXTURE_SIZE_ARB, &limit);
  ofTexture texture;
  testing::internal::CaptureStderr();
  // One pixel past the driver's limit for rectangle textures forces the failure without depending
  // on how much memory the machine has.
  texture.allocate(limit + 1, 4, GL_RGBA, true);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[ofTexture:error] allocate(): " + std::to_string(limit + 1) + " x 4 is larger than the " +
                std::to_string(limit) + " pixels a side the driver allows\n");
  EXPECT_FALSE(texture.isAllocated());
  texture.draw(0, 0, 10, 10);
  EXPECT_EQ(GlContext::windowPixel(5, 5), black);
}
