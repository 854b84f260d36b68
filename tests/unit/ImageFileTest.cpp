/*
 * Exercises ofImage loading, saving and resizing against files that the fixtures write and read
 * through FreeImage directly. Small 3 × 2 pictures, with every pixel and channel different, reveal
 * flips, mirroring and swapped channels across formats and bit depths; every load must end as
 * 8-bit RGB or RGBA with the top row first. Other tests fix the exact stderr lines for unreadable,
 * oversized or unwritable files. They also require that a failed load leaves the image empty, a
 * failed save leaves no new file, and the extension or an existing file's format decides what is
 * written.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "ForgedPictures.h"
#include "ImageFixtures.h"
#include "ofImage.h"
#include "ofUtils.h"
#include "vxDrag2DPlate.h"

namespace {
namespace fs = std::filesystem;

// Two rows reveal a vertical flip, and three columns reveal a mirror, which swaps the outer ones.
const int W = 3;
const int H = 2;

// Every pixel different, so a flip, a mirror or swapped channels shows.
std::array<int, 4> colourAt(int x, int y) { return {20 + x * 80, 30 + y * 150, 200 - x * 40 - y * 60, 40 + x * 30 + y * 90}; }
// The same colours with alpha forced to 255, which is what loaders without an alpha channel are
// expected to give.
std::array<int, 4> opaque(int x, int y) {
  std::array<int, 4> c = colourAt(x, y);
  c[3] = 255;
  return c;
}
// Runs from 10 at (0, 0) to 230 at (2, 1), inside a byte.
int greyAt(int x, int y) { return 10 + x * 60 + y * 100; }

void writeGrey(const std::string& path) {
  // An 8-bit FreeImage bitmap is paletted, so a ramp palette with entry i set to grey i makes each
  // index its own grey level.
  FIBITMAP* dib = FreeImage_Allocate(W, H, 8);
  RGBQUAD* palette = FreeImage_GetPalette(dib);
  for (int i = 0; i < 256; i++) palette[i].rgbRed = palette[i].rgbGreen = palette[i].rgbBlue = static_cast<BYTE>(i);
  for (int y = 0; y < H; y++) {
    // FreeImage stores scan lines bottom up, so picture row y is scan line H - 1 - y.
    for (int x = 0; x < W; x++) FreeImage_GetScanLine(dib, H - 1 - y)[x] = static_cast<BYTE>(greyAt(x, y));
  }
  writeRaw(dib, FIF_PNG, path);
}

// Palette entry x + y * W holds colourAt(x, y); with alpha, its transparency that colour's
// alpha (a PNG), else opaque (a GIF).
void writePaletted(const std::string& path, bool alpha) {
  FIBITMAP* dib = FreeImage_Allocate(W, H, 8);
  RGBQUAD* palette = FreeImage_GetPalette(dib);
  BYTE transparency[256];
  // Unused entries stay opaque, so only the six used entries carry alpha.
  for (int i = 0; i < 256; i++) transparency[i] = 255;
  for (int y = 0; y < H; y++) {
    for (int x = 0; x < W; x++) {
      int i = x + y * W;
      std::array<int, 4> c = colourAt(x, y);
      palette[i].rgbRed = static_cast<BYTE>(c[0]);
      palette[i].rgbGreen = static_cast<BYTE>(c[1]);
      palette[i].rgbBlue = static_cast<BYTE>(c[2]);
      transparency[i] = static_cast<BYTE>(c[3]);
      FreeImage_GetScanLine(dib, H - 1 - y)[x] = static_cast<BYTE>(i);
    }
  }
  if (alpha) FreeImage_SetTransparencyTable(dib, transparency, 256);
  // GIF stores no transparency table here, which is why it gets an opaque palette.
  writeRaw(dib, alpha ? FIF_PNG : FIF_GIF, path);
}

// 16 bits a channel whose high byte is the 8-bit colour.
WORD deep(int value) { return static_cast<WORD>(value << 8 | 0x7f); }

void writeRgb16(const std::string& path) {
  FIBITMAP* dib = FreeImage_AllocateT(FIT_RGB16, W, H);
  for (int y = 0; y < H; y++) {
    FIRGB16* row = reinterpret_cast<FIRGB16*>(FreeImage_GetScanLine(dib, H - 1 - y));
    for (int x = 0; x < W; x++) {
      std::array<int, 4> c = colourAt(x, y);
      row[x] = FIRGB16{deep(c[0]), deep(c[1]), deep(c[2])};
    }
  }
  writeRaw(dib, FIF_PNG, path);
}

void writeRgba16(const std::string& path) {
  FIBITMAP* dib = FreeImage_AllocateT(FIT_RGBA16, W, H);
  for (int y = 0; y < H; y++) {
    FIRGBA16* row = reinterpret_cast<FIRGBA16*>(FreeImage_GetScanLine(dib, H - 1 - y));
    for (int x = 0; x < W; x++) {
      std::array<int, 4> c = colourAt(x, y);
      row[x] = FIRGBA16{deep(c[0]), deep(c[1]), deep(c[2]), deep(c[3])};
    }
  }
  writeRaw(dib, FIF_PNG, path);
}

void writeGrey16(const std::string& path) {
  FIBITMAP* dib = FreeImage_AllocateT(FIT_UINT16, W, H);
  for (int y = 0; y < H; y++) {
    WORD* row = reinterpret_cast<WORD*>(FreeImage_GetScanLine(dib, H - 1 - y));
    for (int x = 0; x < W; x++) row[x] = deep(greyAt(x, y));
  }
  writeRaw(dib, FIF_PNG, path);
}

// Four 8 × 8 blocks of plain colour: a JPEG keeps them close to their colours.
std::array<int, 4> quadrant(int x, int y) {
  // Top left is red, top right green, bottom left blue and bottom right white, all opaque.
  if (y < 8) return x < 8 ? std::array<int, 4>{255, 0, 0, 255} : std::array<int, 4>{0, 255, 0, 255};
  return x < 8 ? std::array<int, 4>{0, 0, 255, 255} : std::array<int, 4>{255, 255, 255, 255};
}

// Size and channel count are asserted first, so a wrong shape stops before any pixel is read. The
// check then requires getPixels to point at the same buffer as getPixelsRef and compares all four
// channels of every pixel within the tolerance.
void expectPixels(ofImage& image, int w, int h, int channels, std::function<std::array<int, 4>(int, int)> expected,
                  int tolerance, const std::string& what) {
  ASSERT_EQ(image.getWidth(), w) << what;
  ASSERT_EQ(image.getHeight(), h) << what;
  ASSERT_EQ(image.getPixelsRef().getNumChannels(), channels) << what;
  EXPECT_EQ(image.getPixels(), image.getPixelsRef().getPixels()) << what;
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      std::array<int, 4> got = pixelAt(image.getPixelsRef(), x, y);
      std::array<int, 4> want = expected(x, y);
      for (int i = 0; i < 4; i++) {
        EXPECT_NEAR(got[i], want[i], tolerance) << what << " at (" << x << ", " << y << ") channel " << i;
      }
    }
  }
}

// A grey file loads as three equal channels, so the expectation repeats the grey in red, green and
// blue with alpha 255.
std::array<int, 4> greyPixel(int x, int y) { return {greyAt(x, y), greyAt(x, y), greyAt(x, y), 255}; }
}  // namespace

TEST(ImageLoad, EveryKindEndsAsEightBitRgbOrRgbaWithTheTopRowFirst) {
  TempDir dir;
  struct Case {
    const char* name;
    std::function<void(const std::string&)> write;
    int w, h, channels;
    std::function<std::array<int, 4>(int, int)> expected;
    int tolerance;
  };
  // 8- and 16-bit greys load as three channels, a paletted PNG with a transparency table as four,
  // and a paletted GIF as three. 16-bit files must reduce to their high bytes exactly. Only the
  // lossy JPEG gets a tolerance, 40 per channel.
  const Case cases[] = {
      {"rgb.png", [](const std::string& p) { writeRaw(makeBitmap(W, H, 24, colourAt), FIF_PNG, p); }, W, H, 3,
       opaque, 0},
      {"rgba.png", [](const std::string& p) { writeRaw(makeBitmap(W, H, 32, colourAt), FIF_PNG, p); }, W, H, 4,
       colourAt, 0},
      {"rgb.tga", [](const std::string& p) { writeRaw(makeBitmap(W, H, 24, colourAt), FIF_TARGA, p); }, W, H, 3,
       opaque, 0},
      {"rgba.tga", [](const std::string& p) { writeRaw(makeBitmap(W, H, 32, colourAt), FIF_TARGA, p); }, W, H, 4,
       colourAt, 0},
      {"packed.tga",
       [](const std::string& p) { writeRaw(makeBitmap(W, H, 32, colourAt), FIF_TARGA, p, TARGA_SAVE_RLE); }, W, H,
       4, colourAt, 0},
      {"paletted.gif", [](const std::string& p) { writePaletted(p, false); }, W, H, 3, opaque, 0},
      {"grey.png", writeGrey, W, H, 3, greyPixel, 0},
      {"paletted.png", [](const std::string& p) { writePaletted(p, true); }, W, H, 4, colourAt, 0},
      {"rgb16.png", writeRgb16, W, H, 3, opaque, 0},
      {"rgba16.png", writeRgba16, W, H, 4, colourAt, 0},
      {"grey16.png", writeGrey16, W, H, 3, greyPixel, 0},
      {"photo.jpg", [](const std::string& p) { writeRaw(makeBitmap(16, 16, 24, quadrant), FIF_JPEG, p, JPEG_QUALITYSUPERB); },
       16, 16, 3, quadrant, 40},
  };
  for (const Case& c : cases) {
    std::string path = dir.file(c.name);
    c.write(path);
    ofImage image;
    EXPECT_TRUE(image.loadImage(path)) << c.name;
    expectPixels(image, c.w, c.h, c.channels, c.expected, c.tolerance, c.name);
  }
}

TEST(ImageLoad, AFileThatIsNoPictureLogsTheLineAndLeavesTheImageEmpty) {
  TempDir dir;
  std::string good = dir.file("good.png");
  writeRaw(makeBitmap(8, 8, 24, colourAt), FIF_PNG, good);
  std::string png = readBytes(good);
  // The eight PNG signature bytes followed by text, so the file starts like a PNG and fails only
  // after the signature.
  writeBytes(dir.file("noise.png"), std::string("\x89PNG\r\n\x1a\nthis is no picture at all", 33));
  writeBytes(dir.file("text.jpg"), "just some words");
  writeBytes(dir.file("empty.png"), "");
  // Half the bytes of a valid PNG: the header is intact but the data runs out.
  writeBytes(dir.file("truncated.png"), png.substr(0, png.size() / 2));
  // A folder whose name looks like a picture.
  fs::create_directory(dir.file("folder.png"));

  for (const char* name : {"missing.png", "noise.png", "text.jpg", "empty.png", "truncated.png", "folder.png"}) {
    std::string path = dir.file(name);
    ofImage image;
    // A good picture is loaded first, so the failed load must empty an image that held pixels, not
    // just one that never did.
    ASSERT_TRUE(image.loadImage(good));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(image.loadImage(path)) << name;
    std::string err = testing::internal::GetCapturedStderr();
    std::string line = "[ofImage:error] Couldn't load image from " + path + "\n";
    ASSERT_GE(err.size(), line.size()) << name;
    // Other output may come before it; only the closing line is fixed.
    EXPECT_EQ(err.substr(err.size() - line.size()), line) << name;
    EXPECT_EQ(image.getWidth(), 0) << name;
    EXPECT_EQ(image.getHeight(), 0) << name;
    EXPECT_EQ(image.getPixels(), nullptr) << name;
    EXPECT_FALSE(image.getPixelsRef().isAllocated()) << name;
  }
}

TEST(ImageLoad, ATruncatedJpegNeverCrashes) {
  TempDir dir;
  std::string whole = dir.file("whole.jpg");
  writeRaw(makeBitmap(64, 64, 24, quadrant), FIF_JPEG, whole);
  std::string bytes = readBytes(whole);
  // The file is cut to 2 bytes, 100 bytes, half, and all but the last two. A load may succeed with
  // what remains, and then the size and channels must still hold; otherwise it must fail with the
  // usual line.
  for (size_t keep : {size_t(2), size_t(100), bytes.size() / 2, bytes.size() - 2}) {
    std::string path = dir.file("cut" + std::to_string(keep) + ".jpg");
    writeBytes(path, bytes.substr(0, keep));
    ofImage image;
    testing::internal::CaptureStderr();
    bool loaded = image.loadImage(path);
    std::string err = testing::internal::GetCapturedStderr();
    if (loaded) {
      EXPECT_EQ(image.getWidth(), 64);
      EXPECT_EQ(image.getPixelsRef().getNumChannels(), 3);
    } else {
      EXPECT_NE(err.find("[ofImage:error] Couldn't load image from " + path + "\n"), std::string::npos);
      EXPECT_EQ(image.getWidth(), 0);
    }
  }
}

TEST(ImageLoad, FreeImageStartsAgainAfterItWasClosed) {
  TempDir dir;
  writeRaw(makeBitmap(W, H, 24, colourAt), FIF_PNG, dir.file("pic.png"));
  ofImage image;
  ASSERT_TRUE(image.loadImage(dir.file("pic.png")));
  // Closing twice in a row must not stop the next load or the next save from working.
  ofCloseFreeImage();
  ofCloseFreeImage();
  EXPECT_TRUE(image.loadImage(dir.file("pic.png")));
  EXPECT_TRUE(image.saveImage(dir.file("again.png")));
}

TEST(ImageLoad, ARelativePathIsTakenUnderTheDataRoot) {
  TempDir dir;
  writeRaw(makeBitmap(W, H, 24, colourAt), FIF_PNG, dir.file("pic.png"));
  ofSetDataPathRoot(dir.path);
  ofImage image;
  EXPECT_TRUE(image.loadImage("pic.png"));
  EXPECT_EQ(image.getWidth(), W);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(image.loadImage("absent.png"));
  // The error line names the path as given, not as resolved under the root.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[ofImage:error] Couldn't load image from absent.png\n");
  ofSetDataPathRoot("data/");
}

namespace {
// ru_maxrss is the process's peak resident size, in kilobytes on Linux. It never goes down, so its
// rise across the loop bounds what the loop allocated.
long peakResidentKb() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}
}  // namespace

TEST(ImageLoad, AnAbsurdSizeInTheHeaderIsRefusedBeforeDecoding) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string content;
    const char* claimed;
  };
  std::string jpeg = dir.file("small.jpg");
  writeRaw(makeBitmap(16, 16, 24, quadrant), FIF_JPEG, jpeg);
  // The expected message sets the limits at 32768 per side and 100000000 pixels in all. 32769 × 1
  // breaks only the side limit, and 12000 × 12000 = 144000000 breaks only the area limit.
  // forgedGif takes two sizes, and the screen and frame cases make one huge and the other small.
  const Case cases[] = {
      {"huge.png", forgedPng(40000, 40000), "40000 x 40000"},
      {"wide.png", forgedPng(32769, 1), "32769 x 1"},           // area allowed, side not
      {"many.png", forgedPng(12000, 12000), "12000 x 12000"},   // sides allowed, area not
      {"huge.jpg", withJpegSize(readBytes(jpeg), 40000, 40000), "40000 x 40000"},
      {"many.jpg", withJpegSize(readBytes(jpeg), 12000, 12000), "12000 x 12000"},
      {"screen.gif", forgedGif(40000, 40000, 4, 4), "40000 x 40000"},
      {"frame.gif", forgedGif(16, 16, 40000, 40000), "40000 x 40000"},
      {"many.gif", forgedGif(12000, 12000, 12000, 12000), "12000 x 12000"},
      {"huge.tga", forgedTga(40000, 40000, false, 4096), "40000 x 40000"},
      {"many.tga", forgedTga(12000, 12000, true, 4096), "12000 x 12000"},
  };
  long peakBefore = peakResidentKb();
  for (const Case& c : cases) {
    std::string path = dir.file(c.name);
    writeBytes(path, c.content);
    ofImage image;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(image.loadImage(path)) << c.name;
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "") << c.name;
    EXPECT_EQ(err, "[ofImage:error] Couldn't load image from " + path + ": its header claims " + c.claimed +
                       " pixels, more than 32768 a side or 100000000 in all\n");
    EXPECT_EQ(image.getWidth(), 0) << c.name;
    EXPECT_FALSE(image.getPixelsRef().isAllocated()) << c.name;

    testing::internal::CaptureStderr();
    vxDrag2DPlate plate;
    // The same file given to a plate must leave it without a mesh or a texture of its own. Its
    // stderr is swallowed because only that outcome is checked.
    plate.setup(path, ofVec2f(480, 540), 0, 672, 20);
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(plate.meshReady) << c.name;
    EXPECT_FALSE(plate.hasOwnTexture) << c.name;
  }
  // Decoding any of them would take gigabytes.
  EXPECT_LT(peakResidentKb() - peakBefore, 64 * 1024);

  // A side of exactly 32768 is on the limit, not over it, so this picture must load.
  std::string longest = dir.file("longest.png");
  writeRaw(makeBitmap(32768, 1, 24, [](int x, int) { return std::array<int, 4>{x & 255, 0, 0, 255}; }), FIF_PNG,
           longest);
  ofImage image;
  EXPECT_TRUE(image.loadImage(longest));
  EXPECT_EQ(image.getWidth(), 32768);
}

namespace {
// Builds an RGBA image in memory row by row, four bytes per pixel, from the colour function.
ofImage pictureOf(int w, int h, std::function<std::array<int, 4>(int, int)> colour) {
  ofPixels pixels;
  pixels.allocate(w, h, OF_IMAGE_COLOR_ALPHA);
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      std::array<int, 4> c = colour(x, y);
      for (int i = 0; i < 4; i++) pixels.getPixels()[(y * w + x) * 4 + i] = static_cast<unsigned char>(c[i]);
    }
  }
  ofImage image;
  image.setFromPixels(pixels);
  return image;
}

// Alpha varies from 100 at (0, 0) to 190 at (15, 15), so formats that keep alpha can be told apart
// from those that drop it.
std::array<int, 4> quadrantWithAlpha(int x, int y) {
  std::array<int, 4> c = quadrant(x, y);
  c[3] = 100 + x * 5 + y;
  return c;
}

// Names in the folder but the ones given.
std::vector<std::string> strayFiles(const TempDir& dir, std::vector<std::string> known) {
  std::vector<std::string> stray;
  for (const auto& entry : fs::directory_iterator(dir.path)) {
    std::string name = entry.path().filename().string();
    if (std::find(known.begin(), known.end(), name) == known.end()) stray.push_back(name);
  }
  return stray;
}
}  // namespace

TEST(ImageSave, TheExtensionNamesTheFormat) {
  TempDir dir;
  struct Case {
    const char* name;
    FREE_IMAGE_FORMAT format;
    unsigned bpp;
    bool exact;
  };
  // exact marks formats expected to keep every RGBA byte. JPEG and GIF compare colour within 40
  // and skip alpha, since JPEG is lossy and both are read back without alpha. The upper-case
  // LONG.JPEG requires the extension to match regardless of case.
  const Case cases[] = {
      {"long.png", FIF_PNG, 32, true},   {"long.bmp", FIF_BMP, 32, true},  {"long.tga", FIF_TARGA, 32, true},
      {"long.jpg", FIF_JPEG, 24, false}, {"LONG.JPEG", FIF_JPEG, 24, false},
      {"long.gif", FIF_GIF, 8, false},
  };
  ofImage image = pictureOf(16, 16, quadrantWithAlpha);
  for (const Case& c : cases) {
    std::string path = dir.file(c.name);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(image.saveImage(path)) << c.name;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.name;
    RawPicture raw = readRaw(path);
    EXPECT_EQ(raw.format, c.format) << c.name;
    EXPECT_EQ(raw.bpp, c.bpp) << c.name;
    ASSERT_EQ(raw.width, 16) << c.name;
    ASSERT_EQ(raw.height, 16) << c.name;
    // Only the four corners are sampled, one in each quadrant.
    for (int y : {0, 15}) {
      for (int x : {0, 15}) {
        std::array<int, 4> want = c.exact ? quadrantWithAlpha(x, y) : quadrant(x, y);
        std::array<int, 4> got = raw.at(x, y);
        for (int i = 0; i < 3; i++) EXPECT_NEAR(got[i], want[i], c.exact ? 0 : 40) << c.name << " " << x << "," << y;
        if (c.exact) {
          EXPECT_EQ(got[3], want[3]) << c.name;
        }
      }
    }
  }
  // Nothing but the six saved files may be left in the folder.
  EXPECT_EQ(strayFiles(dir, {"long.png", "long.bmp", "long.tga", "long.jpg", "LONG.JPEG", "long.gif"}),
            std::vector<std::string>());
}

TEST(ImageSave, AFileAlreadyThereKeepsItsFormat) {
  TempDir dir;
  std::string pngNamedJpg = dir.file("long.jpg");
  // long.jpg already holds a PNG, and saving over it must keep PNG. notes.png holds text with no
  // format, so its extension decides.
  writeRaw(makeBitmap(4, 4, 24, colourAt), FIF_PNG, pngNamedJpg);
  std::string notes = dir.file("notes.png");
  writeBytes(notes, "not a picture");

  ofImage image = pictureOf(16, 16, quadrantWithAlpha);
  EXPECT_TRUE(image.saveImage(pngNamedJpg));
  EXPECT_EQ(readRaw(pngNamedJpg).format, FIF_PNG);
  EXPECT_EQ(readRaw(pngNamedJpg).bpp, 32u);
  EXPECT_EQ(readRaw(pngNamedJpg).width, 16);
  EXPECT_TRUE(image.saveImage(notes));
  EXPECT_EQ(readRaw(notes).format, FIF_PNG);
}

TEST(ImageSave, WhatCannotBeWrittenLogsOneLineAndWritesNothing) {
  TempDir dir;
  writeBytes(dir.file("plain.txt"), "a file, not a folder");
  ofImage picture = pictureOf(4, 4, quadrantWithAlpha);
  ofImage empty;
  struct Case {
    ofImage* image;
    std::string path;
  };
  // The failing cases are an unknown extension, no extension, a missing folder, a path through a
  // plain file, and an image with no pixels.
  const Case cases[] = {
      {&picture, dir.file("long.xyz")},          {&picture, dir.file("long")},
      {&picture, dir.file("absent/long.png")},   {&picture, dir.file("plain.txt/long.png")},
      {&empty, dir.file("empty.png")},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(c.image->saveImage(c.path)) << c.path;
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "") << c.path;
    // rfind from 0 checks the line starts with the prefix. The reason after the colon may vary,
    // but there must be exactly one newline.
    EXPECT_EQ(err.rfind("[ofImage:error] Couldn't save image to " + c.path + ": ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_FALSE(fs::exists(c.path)) << c.path;
  }
  EXPECT_EQ(strayFiles(dir, {"plain.txt"}), std::vector<std::string>());
}

// Links are followed as the system follows them: a loop, or a link into a folder not there,
// is refused with the system's reason and leaves the links as they were.
TEST(ImageSave, ALinkThatLeadsNowhereIsRefusedWithItsReason) {
  TempDir dir;
  struct Case {
    const char* link;
    const char* holds;
    const char* reason;
  };
  const Case cases[] = {
      {"loop.png", "round.png", "Too many levels of symbolic links"},
      {"round.png", "loop.png", "Too many levels of symbolic links"},
      {"absent.png", "absent/long.png", "No such file or directory"},
  };
  // loop.png and round.png point at each other; absent.png points into a folder that does not
  // exist.
  for (const Case& c : cases) fs::create_symlink(c.holds, dir.file(c.link));
  ofImage picture = pictureOf(4, 4, quadrantWithAlpha);
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(picture.saveImage(dir.file(c.link))) << c.link;
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[ofImage:error] Couldn't save image to " + dir.file(c.link) + ": " + c.reason + "\n");
    std::error_code notALink;
    // With an error_code, read_symlink returns an empty path instead of throwing when the name is
    // no longer a link, so the comparison then fails.
    EXPECT_EQ(fs::read_symlink(dir.file(c.link), notALink), c.holds) << c.link << " is that link no more";
  }
  EXPECT_EQ(strayFiles(dir, {"loop.png", "round.png", "absent.png"}), std::vector<std::string>());
}

TEST(ImageSave, AWriteThatFailsLeavesTheFileThatWasThere) {
  TempDir dir;
  std::string path = dir.file("long.png");
  writeRaw(makeBitmap(4, 4, 24, colourAt), FIF_PNG, path);
  std::string before = readBytes(path);
  // Noise does not compress: the new file is far larger than the limit.
  unsigned seed = 12345;
  // Each pixel takes one linear congruential step, and the captured seed keeps the sequence going
  // across calls. 128 × 128 × 3 noisy bytes come to far more than 4096.
  ofImage big = pictureOf(128, 128, [&seed](int, int) {
    seed = seed * 1103515245u + 12345u;
    return std::array<int, 4>{int(seed >> 24), int((seed >> 16) & 255), int((seed >> 8) & 255), 255};
  });

  struct rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  struct rlimit small = saved;
  // Writes past 4096 bytes now fail. SIGXFSZ is ignored because its default action would end the
  // process, so the write returns an error instead. Both settings are restored before any check
  // runs.
  small.rlim_cur = 4096;
  sighandler_t previous = signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  testing::internal::CaptureStderr();
  bool saved_ok = big.saveImage(path);
  std::string err = testing::internal::GetCapturedStderr();
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, previous);

  EXPECT_FALSE(saved_ok);
  EXPECT_EQ(err.rfind("[ofImage:error] Couldn't save image to " + path + ": ", 0), 0u) << err;
  // The old bytes must survive, so the save cannot overwrite the file in place.
  EXPECT_EQ(readBytes(path), before);
  EXPECT_EQ(strayFiles(dir, {"long.png"}), std::vector<std::string>());
}

TEST(ImageSave, BestJpegQualityKeepsMoreThanWorst) {
  TempDir dir;
  ofImage image = pictureOf(64, 64, [](int x, int y) { return std::array<int, 4>{x * 4, y * 4, (x * y) & 255, 255}; });
  ASSERT_TRUE(image.saveImage(dir.file("best.jpg"), OF_IMAGE_QUALITY_BEST));
  ASSERT_TRUE(image.saveImage(dir.file("worst.jpg"), OF_IMAGE_QUALITY_WORST));
  // Only file sizes are compared: best must be more than twice the size of worst on this gradient.
  EXPECT_GT(fs::file_size(dir.file("best.jpg")), 2 * fs::file_size(dir.file("worst.jpg")));
}

TEST(ImageResize, ScalesThePixelsAndKeepsTheChannels) {
  ofImage image = pictureOf(16, 16, quadrantWithAlpha);
  image.resize(4, 2);
  ASSERT_EQ(image.getWidth(), 4);
  ASSERT_EQ(image.getHeight(), 2);
  ASSERT_EQ(image.getPixelsRef().getNumChannels(), 4);
  std::array<int, 4> topLeft = pixelAt(image.getPixelsRef(), 0, 0);
  std::array<int, 4> bottomRight = pixelAt(image.getPixelsRef(), 3, 1);
  // After shrinking 16 × 16 to 4 × 2, the top-left pixel lies in the red quadrant and the
  // bottom-right one in the white quadrant.
  EXPECT_GT(topLeft[0], 200);
  EXPECT_LT(topLeft[1], 50);
  EXPECT_GT(bottomRight[1], 200);
  EXPECT_GT(bottomRight[2], 200);

  ofImage empty;
  // An image with no pixels stays empty when resized.
  empty.resize(640, 480);
  EXPECT_EQ(empty.getWidth(), 0);

  testing::internal::CaptureStderr();
  // A zero side is refused with one line, and the image keeps its 4 × 2 size.
  image.resize(0, 10);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[ofImage:error] resize(): 0 x 10 is no size\n");
  EXPECT_EQ(image.getWidth(), 4);
}

TEST(ImageSave, GreyPixelsRoundTrip) {
  TempDir dir;
  ofPixels grey;
  grey.allocate(W, H, OF_IMAGE_GRAYSCALE);
  for (int y = 0; y < H; y++) {
    for (int x = 0; x < W; x++) grey.getPixels()[y * W + x] = static_cast<unsigned char>(greyAt(x, y));
  }
  ofImage image;
  image.setFromPixels(grey);
  ASSERT_TRUE(image.saveImage(dir.file("grey.png")));
  RawPicture raw = readRaw(dir.file("grey.png"));
  // Grey pixels save as an 8-bit file and read back as equal red, green and blue with alpha 255.
  EXPECT_EQ(raw.bpp, 8u);
  for (int y = 0; y < H; y++) {
    for (int x = 0; x < W; x++) EXPECT_EQ(raw.at(x, y), greyPixel(x, y));
  }
}
