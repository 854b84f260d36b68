#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <vector>

#include "GlContext.h"
#include "ImageFixtures.h"
#include "ImageSet.h"
#include "ofFbo.h"
#include "ofGLUtils.h"
#include "ofImage.h"
#include "vxDrag2DPlate.h"

namespace {

using Rgba = std::array<int, 4>;
const Rgba kRed = {255, 0, 0, 255};
const Rgba kBlue = {0, 0, 255, 255};
const Rgba kGreen = {0, 255, 0, 255};
const Rgba kClear = {0, 0, 0, 0};

// A PNG whose left half is red and right half blue.
std::string writeHalves(const TempDir& dir, const std::string& name, int w, int h) {
  std::string path = dir.file(name);
  writeRaw(makeBitmap(w, h, 24, [w](int x, int) { return x < w / 2 ? kRed : kBlue; }), FIF_PNG, path);
  return path;
}

class PlateGlTest : public GlTest {
protected:
  ofFbo fbo;
  ofPixels pixels;

  void SetUp() override {
    GlTest::SetUp();
    ofFbo::Settings s;
    s.width = 100;
    s.height = 60;
    s.internalformat = GL_RGBA;
    fbo.allocate(s);
    ASSERT_TRUE(fbo.isAllocated());
  }

  // Renders into the cleared 100 x 60 buffer and reads it back.
  template <class Draw> void render(Draw draw) {
    fbo.begin(true);
    ofClear(0, 0, 0, 0);
    draw();
    fbo.end();
    fbo.readToPixels(pixels);
  }

  Rgba at(int x, int y) const { return pixelAt(pixels, x, y); }
};

}  // namespace

TEST_F(PlateGlTest, PictureFormScalesTheLongerSideDown) {
  // The plate's size follows the picture's; its texture holds at most 1344 a side, twice
  // the plate's longest, as nothing shows more.
  struct Case {
    int picW, picH;
    float plateW, plateH;
    unsigned cols, rows;
    int texW, texH;
  };
  const Case cases[] = {
      {1000, 500, 672, 336, 35, 18, 1000, 500},
      {500, 1000, 336, 672, 18, 35, 500, 1000},
      {500, 300, 500, 300, 26, 16, 500, 300},
      {672, 400, 672, 400, 35, 21, 672, 400},
      {673, 10, 672, 9, 35, 2, 673, 10},
      {1344, 7, 672, 3, 35, 2, 1344, 7},
      {2017, 1009, 672, 336, 35, 18, 1344, 672},
      {1009, 3001, 225, 672, 13, 35, 452, 1344},
      {4000, 2, 672, 1, 35, 2, 1344, 1},  // thinner than a pixel once scaled
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.picW << " x " << c.picH);
    vxDrag2DPlate p;
    p.setup(writeHalves(dir, "pic.png", c.picW, c.picH), {480, 540}, 0.1f, 672, 20);
    ASSERT_TRUE(p.meshReady);
    EXPECT_TRUE(p.hasOwnTexture);
    EXPECT_EQ(p.plateWidth, c.plateW);
    EXPECT_EQ(p.plateHeight, c.plateH);
    EXPECT_EQ(p.gridCols, c.cols);
    EXPECT_EQ(p.gridRows, c.rows);
    EXPECT_EQ(p.platePos, ofVec2f(480, 540));
    EXPECT_FLOAT_EQ(p.plateAngle, 0.1f);
    ASSERT_TRUE(p.plateTexture.isAllocated());
    EXPECT_EQ(p.plateTexture.getWidth(), c.texW);
    EXPECT_EQ(p.plateTexture.getHeight(), c.texH);
    EXPECT_EQ(p.plateTexture.getTextureTarget(), static_cast<GLenum>(GL_TEXTURE_RECTANGLE_ARB));
    ofVec2f last(p.texCoords[2 * p.vertCount - 2], p.texCoords[2 * p.vertCount - 1]);
    EXPECT_FLOAT_EQ(last.x, c.texW);
    EXPECT_FLOAT_EQ(last.y, c.texH);
    for (float v : p.targetVerts) ASSERT_TRUE(std::isfinite(v));
    p.clear();
  }
}

namespace {
// A plate of a 2688 × 2016 picture drawn at 672 × 504, turned a little, as the plate draws
// itself (shrunk texture) and as it drew before (the whole picture as its texture).
struct ShrinkComparison {
  ofPixels shrunk, whole;
  static constexpr int width = 760, height = 580;
  static constexpr float angle = 0.1f;
  // Inside the plate, 10 pixels or more from its edges.
  static bool inside(int x, int y) {
    float dx = x + 0.5f - width / 2, dy = y + 0.5f - height / 2;
    float lx = dx * std::cos(angle) + dy * std::sin(angle), ly = -dx * std::sin(angle) + dy * std::cos(angle);
    return std::fabs(lx) < 326 && std::fabs(ly) < 242;
  }
};

template <class Colour> ShrinkComparison drawBothWays(const TempDir& dir, Colour colour) {
  std::string path = dir.file("big.png");
  writeRaw(makeBitmap(2688, 2016, 24, colour), FIF_PNG, path);
  ofFbo fbo;
  ofFbo::Settings s;
  s.width = ShrinkComparison::width;
  s.height = ShrinkComparison::height;
  s.internalformat = GL_RGBA;
  fbo.allocate(s);
  ofVec2f centre(ShrinkComparison::width / 2, ShrinkComparison::height / 2);
  ShrinkComparison result;

  vxDrag2DPlate plate;
  plate.setup(path, centre, ShrinkComparison::angle, 672, 20);
  EXPECT_EQ(plate.plateTexture.getWidth(), 1344);
  fbo.begin(true);
  ofClear(0, 0, 0, 0);
  plate.draw(0);
  fbo.end();
  fbo.readToPixels(result.shrunk);
  plate.clear();

  ofImage image;
  EXPECT_TRUE(image.loadImage(path));
  ofTexture whole;
  whole.allocate(2688, 2016, GL_RGB, true);
  whole.loadData(image.getPixels(), 2688, 2016, GL_RGB);
  vxDrag2DPlate before;
  before.setup(672, 504, 2688, 2016, centre, ShrinkComparison::angle, false, 20);
  fbo.begin(true);
  ofClear(0, 0, 0, 0);
  glColor4f(1, 1, 1, 1);
  whole.bind();
  before.drawWidthTexCood();
  whole.unbind();
  fbo.end();
  fbo.readToPixels(result.whole);
  before.clear();
  return result;
}
}  // namespace

TEST_F(PlateGlTest, AShrunkTextureDrawsAsTheWholePictureDidWithoutItsShimmer) {
  TempDir dir;
  // Soft content: the shrunk texture changes only how the texels are sampled, so the
  // drawn plate may differ by at most 4 levels a channel, inside and along its edges.
  ShrinkComparison soft = drawBothWays(dir, [](int x, int y) {
    return std::array<int, 4>{x * 255 / 2687, y * 255 / 2015,
                              int(128 + 100 * std::sin(x * 0.004) * std::cos(y * 0.005)), 255};
  });
  int worst = 0;
  for (int y = 0; y < ShrinkComparison::height; y++) {
    for (int x = 0; x < ShrinkComparison::width; x++) {
      Rgba a = pixelAt(soft.shrunk, x, y), b = pixelAt(soft.whole, x, y);
      for (int i = 0; i < 4; i++) worst = std::max(worst, std::abs(a[i] - b[i]));
    }
  }
  EXPECT_LE(worst, 4);

  // Detail finer than a drawn pixel (a one-pixel checkerboard): the whole picture sampled
  // down shows a moiré that shifts as the plate moves; the shrunk one shows its mean grey.
  ShrinkComparison fine = drawBothWays(dir, [](int x, int y) {
    int v = (x + y) % 2 ? 255 : 0;
    return std::array<int, 4>{v, v, v, 255};
  });
  int shrunkFar = 0, wholeFar = 0, counted = 0;
  for (int y = 0; y < ShrinkComparison::height; y++) {
    for (int x = 0; x < ShrinkComparison::width; x++) {
      if (!ShrinkComparison::inside(x, y)) continue;
      counted++;
      shrunkFar = std::max(shrunkFar, std::abs(pixelAt(fine.shrunk, x, y)[0] - 128));
      wholeFar = std::max(wholeFar, std::abs(pixelAt(fine.whole, x, y)[0] - 128));
    }
  }
  EXPECT_GT(counted, 300000);
  EXPECT_LE(shrunkFar, 2);
  EXPECT_GT(wholeFar, 40) << "the whole picture shows its moiré, or the comparison proves nothing";
}

TEST_F(PlateGlTest, UnreadableFileGivesAnEmptyPlate) {
  TempDir dir;
  std::string text = dir.file("notes.png");
  std::ofstream(text) << "not a picture";
  for (const std::string& path : {text, dir.file("missing.jpg")}) {
    SCOPED_TRACE(path);
    vxDrag2DPlate p;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    p.setup(path, {10, 10}, 0, 672, 20);
    std::string log = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_FALSE(p.meshReady);
    EXPECT_FALSE(p.hasOwnTexture);
    EXPECT_FALSE(p.plateTexture.isAllocated());
    EXPECT_TRUE(p.drawVerts.empty());
    EXPECT_EQ(log.find("vxDrag2DPlate"), std::string::npos) << log;
    render([&] { p.draw(0); p.draw(1); p.drawWidthTexCood(); });
    EXPECT_EQ(at(50, 30), kClear);
  }
}

TEST_F(PlateGlTest, DrawShowsThePictureWhereThePlateLies) {
  struct Case {
    float angle;
    Rgba leftOfCentre, rightOfCentre, aboveCentre, belowCentre;
  };
  // A 40 x 20 picture, red left and blue right, centred at (50, 30).
  const Case cases[] = {
      {0, kRed, kBlue, kClear, kClear},
      // A quarter turn points the picture's +x (blue) down the canvas.
      {static_cast<float>(PI / 2), kClear, kClear, kRed, kBlue},
  };
  TempDir dir;
  std::string path = writeHalves(dir, "halves.png", 40, 20);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    vxDrag2DPlate p;
    p.setup(path, {50, 30}, c.angle, 672, 20);
    ASSERT_TRUE(p.meshReady);
    render([&] { p.draw(0); });
    EXPECT_EQ(at(38, 30), c.leftOfCentre);
    EXPECT_EQ(at(62, 30), c.rightOfCentre);
    EXPECT_EQ(at(50, 14), c.aboveCentre);
    EXPECT_EQ(at(50, 46), c.belowCentre);
    EXPECT_EQ(at(2, 2), kClear);
    p.clear();
  }
}

TEST_F(PlateGlTest, SizeFormDrawsWithTheCallersTextureMirrored) {
  // The camera's way: a plate without texture, drawn with an outside one, flipped.
  std::vector<unsigned char> rgb(40 * 20 * 3);
  for (int y = 0; y < 20; y++)
    for (int x = 0; x < 40; x++) {
      unsigned char* px = &rgb[3 * (y * 40 + x)];
      px[0] = x < 20 ? 255 : 0;
      px[2] = x < 20 ? 0 : 255;
    }
  ofTexture outside;
  outside.allocate(40, 20, GL_RGB, true);
  outside.loadData(rgb.data(), 40, 20, GL_RGB);

  vxDrag2DPlate p;
  p.setup(80, 40, 40, 20, {50, 30}, 0, true, 20);
  ASSERT_TRUE(p.meshReady);
  EXPECT_FALSE(p.hasOwnTexture);
  EXPECT_FALSE(p.plateTexture.isAllocated());
  render([&] {
    glColor4f(1, 1, 1, 1);
    outside.bind();
    p.drawWidthTexCood();
    outside.unbind();
  });
  EXPECT_EQ(at(20, 30), kBlue);
  EXPECT_EQ(at(80, 30), kRed);
  EXPECT_EQ(at(50, 5), kClear);  // the plate is 40 high: 10 to 50
  p.clear();
}

TEST_F(PlateGlTest, OutlineIsGreenAlongTheEdgeAndRestoresState) {
  TempDir dir;
  vxDrag2DPlate p;
  p.setup(writeHalves(dir, "halves.png", 40, 20), {50, 30}, 0, 672, 20);
  ASSERT_TRUE(p.meshReady);
  render([&] { p.draw(1); });
  EXPECT_EQ(at(50, 20), kGreen);  // top edge
  EXPECT_EQ(at(30, 30), kGreen);  // left edge
  EXPECT_EQ(at(70, 35), kGreen);  // right edge
  EXPECT_EQ(at(50, 30), kClear);  // inside stays undrawn
  GLfloat colour[4];
  glGetFloatv(GL_CURRENT_COLOR, colour);
  EXPECT_EQ(colour[0], 1);
  EXPECT_EQ(colour[1], 1);
  EXPECT_EQ(colour[2], 1);
  EXPECT_EQ(colour[3], 1);
  GLfloat lineWidth = 0;
  glGetFloatv(GL_LINE_WIDTH, &lineWidth);
  EXPECT_EQ(lineWidth, 1);
  GLboolean vertexArray = glIsEnabled(GL_VERTEX_ARRAY);
  EXPECT_FALSE(vertexArray);
  p.clear();
}

TEST_F(PlateGlTest, DrawFollowsTheBentVerticesNotTheTargets) {
  TempDir dir;
  vxDrag2DPlate p;
  p.setup(writeHalves(dir, "halves.png", 40, 20), {30, 30}, 0, 672, 20);
  p.drag(30, 30, true);
  p.drag(70, 30, true);  // the targets jump 40 to the right at once
  render([&] { p.draw(0); });
  EXPECT_EQ(at(40, 30), kBlue);  // still drawn where it was
  EXPECT_EQ(at(80, 30), kClear);
  p.update();
  render([&] { p.draw(0); });
  EXPECT_NE(at(60, 30), kClear);  // on its way, not yet there
  EXPECT_EQ(at(80, 30), kClear);
  for (int i = 0; i < 100; i++) p.update();
  render([&] { p.draw(0); });
  EXPECT_EQ(at(60, 30), kRed);
  EXPECT_EQ(at(80, 30), kBlue);
  EXPECT_EQ(at(20, 30), kClear);
  p.clear();
}

TEST_F(PlateGlTest, CopiesShareTheTextureAndClearDropsOneReference) {
  TempDir dir;
  vxDrag2DPlate source;
  source.setup(writeHalves(dir, "halves.png", 40, 20), {50, 30}, 0, 672, 20);
  ASSERT_TRUE(source.meshReady);
  GLuint id = source.plateTexture.getTextureId();
  ASSERT_NE(id, 0u);

  vxDrag2DPlate copy = source;
  EXPECT_EQ(copy.plateTexture.getTextureId(), id);
  EXPECT_TRUE(copy.hasOwnTexture);

  source.clear();
  EXPECT_FALSE(source.meshReady);
  EXPECT_FALSE(source.plateTexture.isAllocated());
  EXPECT_TRUE(glIsTexture(id));
  render([&] { copy.draw(0); });
  EXPECT_EQ(at(38, 30), kRed);
  EXPECT_EQ(at(62, 30), kBlue);

  copy.clear();
  EXPECT_FALSE(glIsTexture(id));
  render([&] { copy.draw(0); });
  EXPECT_EQ(at(50, 30), kClear);
}

TEST_F(PlateGlTest, PlateListEntriesKeepDrawingAfterGrowingAndErasing) {
  TempDir dir;
  std::string path = writeHalves(dir, "halves.png", 40, 20);
  std::vector<ImageSet> plates;
  for (int i = 0; i < 9; i++) {
    ImageSet entry;
    entry.plate.setup(path, {10.0f + 10 * i, 30}, 0, 672, 20);
    ASSERT_TRUE(entry.plate.meshReady);
    plates.push_back(entry);
  }
  GLuint erasedId = plates[0].plate.plateTexture.getTextureId();
  plates[0].plate.clear();
  plates.erase(plates.begin());
  EXPECT_FALSE(glIsTexture(erasedId));
  for (const ImageSet& entry : plates) EXPECT_TRUE(glIsTexture(entry.plate.plateTexture.getTextureId()));

  // Only the last plate, centred at (90, 30): its left (red) half covers x 70 to 90.
  render([&] { plates.back().plate.draw(0); });
  EXPECT_EQ(at(80, 30), kRed);
  EXPECT_EQ(at(95, 30), kBlue);
  for (ImageSet& entry : plates) entry.plate.clear();
}
