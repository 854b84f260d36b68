// What the image loader decodes and what it refuses (content, not names, decides), photos
// turned upright by their Exif orientation, and pictures shrunk as they load.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>

#include "ForgedPictures.h"
#include "ImageFixtures.h"
#include "ofImage.h"
#include "ofPictureRows.h"

namespace {

long peakResidentKb() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

struct GuardedLoad {
  bool finished = false;  // false: still decoding at the deadline, and killed
  bool loaded = false;
  int width = 0, height = 0;
  long peakKb = 0;        // how much the load raised the peak resident memory
  ofPixels pixels;
  std::string out, err;
};

// Loads path in a child process with a deadline, so that a decoder that never returns
// fails the test instead of hanging the suite.
GuardedLoad loadGuarded(const TempDir& dir, const std::string& path, int maxSide) {
  const std::string outFile = dir.file("child.out"), errFile = dir.file("child.err");
  const std::string resultFile = dir.file("child.result"), pixelsFile = dir.file("child.pixels");
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
    dup2(open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
    long before = peakResidentKb();
    ofImage image;
    int sourceW = 0, sourceH = 0;
    bool loaded = image.loadImage(path, maxSide, sourceW, sourceH);
    long peak = peakResidentKb() - before;
    const ofPixels& pixels = image.getPixelsRef();
    std::ofstream(resultFile) << loaded << ' ' << image.getWidth() << ' ' << image.getHeight() << ' ' << peak << ' '
                              << pixels.getNumChannels();
    std::ofstream(pixelsFile, std::ios::binary)
        .write(reinterpret_cast<const char*>(pixels.getPixels()),
               static_cast<std::streamsize>(pixels.getWidth()) * pixels.getHeight() * pixels.getNumChannels());
    std::fflush(nullptr);
    _exit(0);
  }
  GuardedLoad result;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return result;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  result.finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  int channels = 0;
  std::ifstream(resultFile) >> result.loaded >> result.width >> result.height >> result.peakKb >> channels;
  std::string pixels = readBytes(pixelsFile);
  if (channels > 0 && pixels.size() == static_cast<size_t>(result.width) * result.height * channels) {
    result.pixels.setFromPixels(reinterpret_cast<const unsigned char*>(pixels.data()), result.width, result.height,
                                channels == 4 ? OF_IMAGE_COLOR_ALPHA : OF_IMAGE_COLOR);
  }
  result.out = readBytes(outFile);
  result.err = readBytes(errFile);
  return result;
}

// One line, saying that path was refused (and perhaps why).
bool isOneRefusal(const std::string& err, const std::string& path) {
  const std::string line = "[ofImage:error] Couldn't load image from " + path;
  return err.rfind(line, 0) == 0 && (err.size() == line.size() + 1 || err.compare(line.size(), 2, ": ") == 0) &&
         std::count(err.begin(), err.end(), '\n') == 1 && err.back() == '\n';
}

std::string bgr(int r, int g, int b) { return {char(b), char(g), char(r)}; }
std::string bgra(int r, int g, int b, int a) { return {char(b), char(g), char(r), char(a)}; }
std::string le16(unsigned v) { return {char(v & 0xff), char(v >> 8)}; }
std::string times(int count, const std::string& bytes) {
  std::string s;
  for (int i = 0; i < count; i++) s += bytes;
  return s;
}

std::array<int, 4> quadrant(int x, int y, int w, int h) {
  if (y < h / 2) return x < w / 2 ? std::array<int, 4>{255, 0, 0, 255} : std::array<int, 4>{0, 255, 0, 255};
  return x < w / 2 ? std::array<int, 4>{0, 0, 255, 255} : std::array<int, 4>{255, 255, 255, 255};
}

std::string writeQuadrants(const std::string& path, FREE_IMAGE_FORMAT format, int w, int h, int flags = 0) {
  FIBITMAP* dib = makeBitmap(w, h, 24, [w, h](int x, int y) { return quadrant(x, y, w, h); });
  if (format == FIF_GIF) {
    FIBITMAP* paletted = FreeImage_ColorQuantize(dib, FIQ_WUQUANT);
    FreeImage_Unload(dib);
    dib = paletted;
  }
  writeRaw(dib, format, path, flags);
  return path;
}

void expectNear(const std::array<int, 4>& got, const std::array<int, 4>& want, int tolerance, const std::string& what) {
  for (int i = 0; i < 4; i++) EXPECT_NEAR(got[i], want[i], tolerance) << what << " channel " << i;
}

// Loads path with a longest side of 1344; true when the picture and its own size are as given.
bool loadShrunk(ofImage& image, const std::string& path, int sourceW, int sourceH, int w, int h) {
  int gotW = 0, gotH = 0;
  bool loaded = image.loadImage(path, 1344, gotW, gotH);
  EXPECT_TRUE(loaded);
  EXPECT_EQ(gotW, sourceW);
  EXPECT_EQ(gotH, sourceH);
  EXPECT_EQ(image.getWidth(), w);
  EXPECT_EQ(image.getHeight(), h);
  return loaded && gotW == sourceW && gotH == sourceH && image.getWidth() == w && image.getHeight() == h;
}
using Rgba = std::array<int, 4>;

// A GIF colour map of these colours (alpha is not stored).
std::string gifMap(const std::vector<Rgba>& colours) {
  std::string s;
  for (const Rgba& c : colours) {
    for (int i = 0; i < 3; i++) s += static_cast<char>(c[i]);
  }
  return s;
}

// Sixteen colours, one for each sixteenth of the rows, so that a row out of place shows.
Rgba rowColour(int band) { return {band * 16, 255 - band * 16, band % 3 * 100, 255}; }

// A side × side GIF of sixteen bands of rows. giflib reads the image data a sub-block (255
// bytes) at a time, so a file cut short keeps rows only when it spans several.
std::string rowsGif(unsigned side, bool interlaced) {
  std::vector<Rgba> colours;
  for (int band = 0; band < 16; band++) colours.push_back(rowColour(band));
  ForgedGifFrame frame{side, side};
  for (unsigned y = 0; y < side; y++) frame.indices.insert(frame.indices.end(), side, y * 16 / side);
  frame.interlaced = interlaced;
  return gifFile(side, side, gifMap(colours), {frame});
}
}  // namespace

TEST(PictureGate, ForgedFilesAreRefusedBeforeDecodingAndNothingHangs) {
  TempDir dir;
  std::string tiff = dir.file("real.tif"), bmp = dir.file("real.bmp"), jpeg = dir.file("real.jpg");
  writeQuadrants(tiff, FIF_TIFF, 4, 4);
  writeQuadrants(bmp, FIF_BMP, 4, 4);
  writeQuadrants(jpeg, FIF_JPEG, 16, 16);
  std::string kb4(4096, '\x55');
  // An XBM with fewer bytes than it claims sends FreeImage's reader round for ever.
  std::string xbm = "#define x_width 16\n#define x_height 16\nstatic unsigned char x_bits[] = {\n 0xff, 0x00 };\n";
  std::string xpm = "/* XPM */\nstatic char *x[] = {\n\"2 2 2 1\",\n\"a c #000000\",\n\"b c #ffffff\",\n\"ab\",\n\"ba\"};\n";
  std::string pcx = std::string("\x0a\x05\x01\x08\x00\x00\x00\x00\xdf\x2e\xdf\x2e", 12) + kb4;  // 12000 x 12000
  std::string withoutData = forgedTga(64, 64, false, 0);
  const std::string redGreen = gifMap({{255, 0, 0, 255}, {0, 255, 0, 255}});
  const std::string interlacedGif = rowsGif(64, true);
  struct Case {
    const char* name;
    std::string content;
  };
  const Case cases[] = {
      // Other formats under the accepted names.
      {"xbm.png", xbm},
      {"xpm.jpg", xpm},
      {"tiff.png", readBytes(tiff)},
      {"bmp.tga", readBytes(bmp)},
      {"bmp.png", forgedBmp(12000, 12000) + kb4},
      {"pcx.tga", pcx},
      {"ppm.jpg", "P6\n12000 12000\n255\n" + kb4},
      {"text.gif", "GIF is what this file speaks of, but it is words"},
      // Headers cut short.
      {"signature.png", std::string("\x89PNG\r\n\x1a\n", 8)},
      {"ihdr.png", forgedPng(64, 64).substr(0, 20)},
      {"soi.jpg", std::string("\xff\xd8\xff", 3)},
      {"frame.jpg", readBytes(jpeg).substr(0, 30)},
      {"screen.gif", std::string("GIF89a\x10\x00", 8)},
      {"ten.tga", withoutData.substr(0, 10)},
      // A header with no pixel data, or with part of it.
      {"empty.tga", withoutData},
      {"half.tga", forgedTga(64, 64, false, 64 * 32 * 3)},
      {"packets.tga", forgedTga(64, 64, true, 0)},
      // Run-length data that passes the size gate but ends inside the first row.
      {"rowless.tga", forgedTga(200, 1, true, 0) + std::string("\xff\x00\x00\xff\x47\x00\xff\x00", 8)},
      // Sizes the header allows but a few KB cannot hold, in every accepted format.
      {"huge.png", forgedPng(9000, 9000) + kb4},
      {"huge.gif", forgedGif(9000, 9000, 9000, 9000) + kb4},
      {"huge.tga", forgedTga(9000, 9000, true, 4096)},
      // Runs that fill the first rows whole, and would have the full size allocated.
      {"rows.tga", forgedTga(20000, 4000, true, 0) + times(1024, std::string("\xff\x00\x00\xff", 4))},
      {"huge.jpg", withJpegSize(readBytes(jpeg), 9000, 9000) + kb4},
      // A GIF frame claiming 9000 x 9000 whose data holds one row.
      {"one-row.gif", gifFile(9000, 9000, redGreen, {{9000, 9000, std::vector<unsigned char>(9000, 1)}})},
      // One claiming 200 x 200 with one pixel of data, and one that passes the size check
      // but holds half of its first row: no row decodes.
      {"one-pixel.gif", gifFile(200, 200, redGreen, {{200, 200, {1}}})},
      {"half-a-row.gif", gifFile(64, 64, redGreen, {{64, 64, std::vector<unsigned char>(32, 1)}})},
      // An interlaced GIF cut short holds only scattered rows.
      {"interlaced-cut.gif", interlacedGif.substr(0, interlacedGif.size() * 6 / 10)},
      {"no-map.gif", gifFile(4, 4, "", {{4, 4, std::vector<unsigned char>(16, 1)}})},
      {"no-frame.gif", gifFile(4, 4, redGreen, {})},
  };
  for (const Case& c : cases) {
    std::string path = dir.file(c.name);
    writeBytes(path, c.content);
    for (int maxSide : {0, 1344}) {
      SCOPED_TRACE(testing::Message() << c.name << ", longest side " << maxSide);
      GuardedLoad load = loadGuarded(dir, path, maxSide);
      ASSERT_TRUE(load.finished) << "the load did not return";
      EXPECT_FALSE(load.loaded);
      EXPECT_EQ(load.width, 0);
      EXPECT_EQ(load.out, "");
      EXPECT_TRUE(isOneRefusal(load.err, path)) << load.err;
      // Decoding any of the large ones would take hundreds of MB.
      EXPECT_LT(load.peakKb, 64 * 1024);
    }
  }
}

TEST(PictureGate, JpegAndPngFaultsFoundByFuzzingAreRefusedWithOneLine) {
  TempDir dir;
  const std::string small = encodedJpeg(64, 64, false, false);
  const std::string progressive = encodedJpeg(64, 64, true, false);
  const std::string cmykProgressive = encodedJpeg(16, 16, true, true);
  struct Case {
    const char* name;
    std::string content;
    const char* reason;  // what the line says after the path
  };
  const Case cases[] = {
      // The frame libjpeg decodes is the one measured, whatever comes before it: a segment
      // too short to have a length, or a stuffed FF 00, once hid it.
      {"empty-segment.jpg", withBytesAfterStart(withJpegSize(progressive, 40000, 40000), std::string("\xff\xe0\x00\x00", 4)),
       "its header claims 40000 x 40000 pixels"},
      {"stuffed.jpg", withBytesAfterStart(withJpegSize(small, 40000, 40000), std::string("\xff\x00", 2)),
       "its header claims 40000 x 40000 pixels"},
      // Every scan is a pass over the whole picture.
      {"scans.jpg", withEmptyScans(encodedJpeg(256, 256, true, false), 150), "it has more than 100 scans"},
      {"arithmetic-scans.jpg", withEmptyScans(encodedJpeg(256, 256, true, false, true), 5), "it has more than 12 scans"},
      // Far too short for the pixels claimed, progressive and CMYK.
      {"short-cmyk.jpg", withJpegSize(cmykProgressive, 10000, 10000), "bytes cannot hold the 10000 x 10000 pixels"},
      {"short-progressive.jpg", withJpegSize(progressive, 9000, 9000), "bytes cannot hold the 9000 x 9000 pixels"},
      // Long enough only by what follows its end: its coefficients alone would take 800 MB.
      {"coefficients.jpg", withJpegSize(cmykProgressive, 10000, 10000) + std::string(1 << 20, '\0'),
       "decoding it would take more than 384 MB"},
      {"no-frame.jpg", std::string("\xff\xd8\xff\xd9", 4), ""},
  };
  for (const Case& c : cases) {
    std::string path = dir.file(c.name);
    writeBytes(path, c.content);
    SCOPED_TRACE(c.name);
    GuardedLoad load = loadGuarded(dir, path, 1344);
    ASSERT_TRUE(load.finished) << "the load did not return";
    EXPECT_FALSE(load.loaded);
    EXPECT_EQ(load.out, "");
    EXPECT_TRUE(isOneRefusal(load.err, path)) << load.err;
    EXPECT_NE(load.err.find(c.reason), std::string::npos) << load.err;
    EXPECT_LT(load.peakKb, 64 * 1024);
  }
}

TEST(PictureGate, DemandingGenuinePicturesLoadWithoutHoldingTheirFullSize) {
  TempDir dir;
  // 12 KB of interlaced PNG that unpacks to 10000 x 10000 pixels: 300 MB as full-size RGB.
  std::string interlaced = dir.file("interlaced.png");
  writeBytes(interlaced, blackBitmapPng(10000, 10000, true));
  // A progressive photo decodes to what the sequential one gives.
  std::string progressive = dir.file("progressive.jpg"), sequential = dir.file("sequential.jpg");
  writeBytes(progressive, encodedJpeg(3000, 2000, true, false));
  writeBytes(sequential, encodedJpeg(3000, 2000, false, false));
  for (const std::string& path : {interlaced, progressive}) {
    SCOPED_TRACE(path);
    GuardedLoad load = loadGuarded(dir, path, 1344);
    ASSERT_TRUE(load.finished);
    EXPECT_TRUE(load.loaded);
    EXPECT_EQ(load.width, 1344);
    EXPECT_EQ(load.out + load.err, "");
    EXPECT_LT(load.peakKb, 100 * 1024);
  }
  ofImage fromProgressive, fromSequential;
  ASSERT_TRUE(loadShrunk(fromProgressive, progressive, 3000, 2000, 1344, 896));
  ASSERT_TRUE(loadShrunk(fromSequential, sequential, 3000, 2000, 1344, 896));
  for (int y : {10, 400, 880}) {
    for (int x : {10, 700, 1330}) {
      expectNear(pixelAt(fromProgressive.getPixelsRef(), x, y), pixelAt(fromSequential.getPixelsRef(), x, y), 3,
                 "at " + std::to_string(x) + ", " + std::to_string(y));
    }
  }
}

TEST(PictureGate, TheContentChoosesTheDecoderWhateverTheName) {
  TempDir dir;
  struct Case {
    const char* name;
    FREE_IMAGE_FORMAT format;
  };
  const Case cases[] = {
      {"png-named.jpg", FIF_PNG}, {"jpeg-named.gif", FIF_JPEG}, {"gif-named.tga", FIF_GIF}, {"tga-named.png", FIF_TARGA}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = writeQuadrants(dir.file(c.name), c.format, 32, 16);
    ofImage image;
    ASSERT_TRUE(image.loadImage(path));
    EXPECT_EQ(image.getWidth(), 32);
    EXPECT_EQ(image.getHeight(), 16);
    expectNear(pixelAt(image.getPixelsRef(), 4, 4), {255, 0, 0, 255}, c.format == FIF_JPEG ? 40 : 0, "top left");
    expectNear(pixelAt(image.getPixelsRef(), 28, 12), {255, 255, 255, 255}, c.format == FIF_JPEG ? 40 : 0,
               "bottom right");
  }
}

TEST(PictureCutShort, AJpegOrPngThatEndsEarlyShowsWhatDecodedWithOneWarning) {
  TempDir dir;
  struct Case {
    const char* name;
    FREE_IMAGE_FORMAT format;
    int flags;
  };
  const Case cases[] = {
      {"cut.jpg", FIF_JPEG, JPEG_QUALITYSUPERB | JPEG_SUBSAMPLING_444},
      {"cut.png", FIF_PNG, PNG_Z_NO_COMPRESSION},
      // A few hundred bytes of image data in all: the rows it holds are kept too.
      {"cut-deflated.png", FIF_PNG, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string whole = writeQuadrants(dir.file(std::string("whole-") + c.name), c.format, 64, 64, c.flags);
    std::string path = dir.file(c.name);
    std::string bytes = readBytes(whole);
    // Cut where 60 % of the image data is in: a JPEG's starts at its scan header.
    size_t data = c.format == FIF_JPEG ? bytes.find("\xff\xda") : 0;
    writeBytes(path, bytes.substr(0, data + (bytes.size() - data) * 6 / 10));
    ofImage image;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    bool loaded = image.loadImage(path);
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(err, "");
    EXPECT_EQ(out.rfind("[ofImage:warning] " + path + " ", 0), 0u) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    ASSERT_EQ(image.getWidth(), 64);
    ASSERT_EQ(image.getHeight(), 64);
    int tolerance = c.format == FIF_JPEG ? 40 : 0;
    expectNear(pixelAt(image.getPixelsRef(), 8, 8), {255, 0, 0, 255}, tolerance, "decoded top left");
    expectNear(pixelAt(image.getPixelsRef(), 56, 8), {0, 255, 0, 255}, tolerance, "decoded top right");
    // What the file no longer holds is blank, not made up.
    EXPECT_EQ(pixelAt(image.getPixelsRef(), 56, 63), (std::array<int, 4>{0, 0, 0, 255}));
  }

  // An interlaced PNG cut short holds only scattered pixels: refused.
  std::string whole = writeQuadrants(dir.file("whole-interlaced.png"), FIF_PNG, 64, 64, PNG_INTERLACED);
  std::string path = dir.file("interlaced.png");
  std::string bytes = readBytes(whole);
  writeBytes(path, bytes.substr(0, bytes.size() * 6 / 10));
  ofImage image;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(image.loadImage(path));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[ofImage:error] Couldn't load image from " + path + "\n");
}

TEST(PictureGif, TheFirstFrameShowsInItsOwnColoursAndDamageWarnsOnce) {
  TempDir dir;
  const Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, white{255, 255, 255, 255};
  const Rgba clearGreen{0, 255, 0, 0}, clearBlue{0, 0, 255, 0}, clearBlack{0, 0, 0, 0}, black{0, 0, 0, 255};
  const Rgba unchecked{-1, -1, -1, -1};
  const std::string redGreen = gifMap({red, green}), fourColours = gifMap({red, green, blue, white});
  auto pixels = [](int w, std::vector<Rgba> want) {
    return [w, want](int x, int y) { return want[static_cast<size_t>(y * w + x)]; };
  };
  // Indices 2 and 3 lie past a map of two colours.
  const std::vector<unsigned char> pastTheMap = {0, 1, 3, 0, 1, 0, 1, 2};
  const std::string whole = rowsGif(64, false);
  struct Case {
    const char* name;
    std::string content;
    int maxSide;
    int sourceW, sourceH, w, h, channels;
    std::function<Rgba(int, int)> expected;
    bool damaged;
  };
  const Case cases[] = {
      {"past-map.gif", gifFile(4, 2, redGreen, {{4, 2, pastTheMap}}), 0, 4, 2, 4, 2, 3,
       pixels(4, {red, green, black, red, green, red, green, black}), true},
      {"past-map-alpha.gif", gifFile(4, 2, redGreen, {{4, 2, pastTheMap, 0, 0, "", false, 1}}), 0, 4, 2, 4, 2, 4,
       pixels(4, {red, clearGreen, clearBlack, red, clearGreen, red, clearGreen, clearBlack}), true},
      {"transparent.gif", gifFile(4, 2, fourColours, {{4, 2, {0, 1, 2, 3, 2, 2, 1, 0}, 0, 0, "", false, 2}}), 0, 4,
       2, 4, 2, 4, pixels(4, {red, green, clearBlue, white, clearBlue, clearBlue, green, red}), false},
      {"local-map.gif", gifFile(2, 2, redGreen, {{2, 2, {0, 1, 1, 0}, 0, 0, gifMap({blue, white})}}), 0, 2, 2, 2, 2,
       3, pixels(2, {blue, white, white, blue}), false},
      // The first frame at its own size; the second, larger and transparent, plays no part.
      {"animated.gif",
       gifFile(4, 4, redGreen, {{3, 2, {0, 1, 0, 1, 0, 1}, 1, 1}, {4, 4, std::vector<unsigned char>(16, 2), 0, 0,
                                                                   fourColours, false, 3}}),
       0, 3, 2, 3, 2, 3, pixels(3, {red, green, red, green, red, green}), false},
      {"interlaced.gif", rowsGif(16, true), 0, 16, 16, 16, 16, 3, [](int, int y) { return rowColour(y); }, false},
      // Shrunk to half, each pixel the mean of two rows.
      {"interlaced-shrunk.gif", rowsGif(16, true), 8, 16, 16, 8, 8, 3,
       [](int, int y) {
         Rgba a = rowColour(2 * y), b = rowColour(2 * y + 1);
         return Rgba{(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2, 255};
       },
       false},
      // Cut in the middle of the image data: the first rows are there, the last is blank.
      {"cut.gif", whole.substr(0, whole.size() * 6 / 10), 0, 64, 64, 64, 64, 3,
       [&](int, int y) { return y < 16 ? rowColour(y / 4) : y == 63 ? black : unchecked; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir.file(c.name);
    writeBytes(path, c.content);
    ofImage image;
    int sourceW = 0, sourceH = 0;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    bool loaded = image.loadImage(path, c.maxSide, sourceW, sourceH);
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(loaded) << err;
    EXPECT_EQ(err, "");
    if (c.damaged) {
      EXPECT_EQ(out.rfind("[ofImage:warning] " + path + " ends early or is damaged", 0), 0u) << out;
      EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    } else {
      EXPECT_EQ(out, "");
    }
    EXPECT_EQ(sourceW, c.sourceW);
    EXPECT_EQ(sourceH, c.sourceH);
    EXPECT_EQ(image.getWidth(), c.w);
    EXPECT_EQ(image.getHeight(), c.h);
    EXPECT_EQ(image.getPixelsRef().getNumChannels(), c.channels);
    if (image.getWidth() != c.w || image.getHeight() != c.h || image.getPixelsRef().getNumChannels() != c.channels) {
      continue;
    }
    for (int y = 0; y < c.h; y++) {
      for (int x = 0; x < c.w; x++) {
        Rgba want = c.expected(x, y);
        if (want != unchecked) {
          expectNear(pixelAt(image.getPixelsRef(), x, y), want, c.maxSide ? 1 : 0,
                     "at " + std::to_string(x) + ", " + std::to_string(y));
        }
      }
    }
  }
}

namespace {
// Six 16 × 16 blocks, three across and two down, each its own colour.
const std::array<int, 4> kBlocks[2][3] = {
    {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}},
    {{255, 255, 255, 255}, {0, 0, 0, 255}, {255, 255, 0, 255}},
};

// Exif says where the stored picture's first row and first column lie when it is shown.
enum Side { top, bottom, left, right };
struct Orientation {
  int value;
  Side firstRow, firstColumn;
};
const Orientation kOrientations[] = {
    {1, top, left},    {2, top, right},   {3, bottom, right}, {4, bottom, left},
    {5, left, top},    {6, right, top},   {7, right, bottom}, {8, left, bottom},
};

// Where stored pixel (x, y) of a w × h picture shows in its upright picture.
std::array<int, 2> shown(const Orientation& o, int x, int y, int w, int h) {
  bool swapped = o.value >= 5;
  int uprightW = swapped ? h : w, uprightH = swapped ? w : h;
  int u = 0, v = 0;
  switch (o.firstRow) {
    case top: v = y; break;
    case bottom: v = uprightH - 1 - y; break;
    case left: u = y; break;
    case right: u = uprightW - 1 - y; break;
  }
  switch (o.firstColumn) {
    case top: v = x; break;
    case bottom: v = uprightH - 1 - x; break;
    case left: u = x; break;
    case right: u = uprightW - 1 - x; break;
  }
  return {u, v};
}

std::string blocksJpeg(const std::string& path, int blockSize) {
  writeRaw(makeBitmap(3 * blockSize, 2 * blockSize, 24,
                      [blockSize](int x, int y) { return kBlocks[y / blockSize][x / blockSize]; }),
           FIF_JPEG, path, JPEG_QUALITYSUPERB | JPEG_SUBSAMPLING_444);
  return readBytes(path);
}
}  // namespace

TEST(PictureOrientation, EveryExifOrientationShowsThePhotoUpright) {
  TempDir dir;
  std::string plain = blocksJpeg(dir.file("plain.jpg"), 16);
  for (bool bigEndian : {false, true}) {
    for (const Orientation& o : kOrientations) {
      SCOPED_TRACE(testing::Message() << "orientation " << o.value << (bigEndian ? ", big-endian" : ", little-endian"));
      std::string path = dir.file("turned.jpg");
      writeBytes(path, withExifOrientation(plain, o.value, bigEndian));
      ofImage image;
      ASSERT_TRUE(image.loadImage(path));
      ASSERT_EQ(image.getWidth(), o.value >= 5 ? 32 : 48);
      ASSERT_EQ(image.getHeight(), o.value >= 5 ? 48 : 32);
      for (int by = 0; by < 2; by++) {
        for (int bx = 0; bx < 3; bx++) {
          std::array<int, 2> at = shown(o, bx * 16 + 8, by * 16 + 8, 48, 32);
          expectNear(pixelAt(image.getPixelsRef(), at[0], at[1]), kBlocks[by][bx], 40,
                     "block " + std::to_string(bx) + ", " + std::to_string(by));
        }
      }
    }
  }
}

TEST(PictureOrientation, AShrunkPhotoIsTurnedToo) {
  TempDir dir;
  std::string plain = blocksJpeg(dir.file("plain.jpg"), 1000);  // 3000 x 2000
  const Orientation& six = kOrientations[5];
  std::string path = dir.file("portrait.jpg");
  writeBytes(path, withExifOrientation(plain, 6, false));
  ofImage image;
  ASSERT_TRUE(loadShrunk(image, path, 2000, 3000, 896, 1344));
  for (int by = 0; by < 2; by++) {
    for (int bx = 0; bx < 3; bx++) {
      std::array<int, 2> at = shown(six, bx * 448 + 224, by * 448 + 224, 1344, 896);
      expectNear(pixelAt(image.getPixelsRef(), at[0], at[1]), kBlocks[by][bx], 8, "block");
    }
  }
}

namespace {
// Fixed pseudo-random pixels, with alpha when channels is 4.
std::function<std::array<int, 4>(int, int)> noise(int channels) {
  return [channels](int x, int y) {
    unsigned h = static_cast<unsigned>(x) * 2654435761u ^ static_cast<unsigned>(y) * 40503u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return std::array<int, 4>{int(h & 255), int(h >> 8 & 255), int(h >> 16 & 255),
                              channels == 4 ? int(h >> 24 & 255) : 255};
  };
}
}  // namespace

namespace {
// A run-length packet header: count pixels, one value repeated when run.
std::string packet(int count, bool run) { return std::string(1, char((run ? 0x80 : 0) | (count - 1))); }

TgaFields tga(unsigned type, unsigned width, unsigned height, unsigned depth, unsigned descriptor = 0x20) {
  TgaFields f;
  f.type = type;
  f.width = width;
  f.height = height;
  f.depth = depth;
  f.descriptor = descriptor;
  return f;
}

TgaFields mappedTga(unsigned type, unsigned width, unsigned depth, unsigned mapFirst, unsigned mapEntryBits,
                    const std::string& map) {
  TgaFields f = tga(type, width, 1, depth);
  f.mapFirst = mapFirst;
  f.mapEntryBits = mapEntryBits;
  f.map = map;
  return f;
}

// 1 pixel wide and 140 high: a raw packet of 128 rows, then a run of 128 for the 12 left.
std::string narrowTga(unsigned type, unsigned depth, const std::string& rawPixel, const std::string& runPixel) {
  return tgaStart(tga(type, 1, 140, depth)) + packet(128, false) + times(128, rawPixel) + packet(128, true) +
         runPixel;
}

const std::array<int, 4> kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255},
    kWhite{255, 255, 255, 255}, kBlack{0, 0, 0, 255}, kClear{0, 0, 0, 0};

// The four pixels A B / C D of a 2 × 2 picture in stored order, for the orientation cases.
std::string stored2x2(unsigned descriptor) {
  return tgaStart(tga(2, 2, 2, 24, descriptor)) + bgr(255, 0, 0) + bgr(0, 255, 0) + bgr(0, 0, 255) +
         bgr(255, 255, 255);
}
}  // namespace

TEST(PictureTga, EveryKindOfPacketAndMapDecodesToItsPixelsAndNoFurther) {
  struct Probe {
    int x, y;
    std::array<int, 4> rgba;
  };
  struct Case {
    const char* name;
    std::string content;
    bool damaged;  // loads with the one warning
    int width, height, channels;
    std::vector<Probe> probes;
  };
  const Case cases[] = {
      // A run that covers more rows than are left (FreeImage's reader wrote past its buffer here):
      // the rest is dropped, never written.
      {"narrow8.tga", narrowTga(11, 8, "\x40", "\xc0"), true, 1, 140, 3,
       {{0, 0, {64, 64, 64, 255}}, {0, 127, {64, 64, 64, 255}}, {0, 128, {192, 192, 192, 255}},
        {0, 139, {192, 192, 192, 255}}}},
      {"narrow16.tga", narrowTga(10, 16, le16(0x7c00), le16(0x001f)), true, 1, 140, 3,
       {{0, 0, kRed}, {0, 127, kRed}, {0, 128, kBlue}, {0, 139, kBlue}}},
      {"narrow24.tga", narrowTga(10, 24, bgr(0, 255, 0), bgr(255, 0, 0)), true, 1, 140, 3,
       {{0, 0, kGreen}, {0, 127, kGreen}, {0, 128, kRed}, {0, 139, kRed}}},
      // Packets that go on past a row's end, as older writers make them.
      {"crossing.tga", tgaStart(tga(10, 3, 2, 24)) + packet(4, true) + bgr(255, 0, 0) + packet(2, false) +
                           bgr(0, 255, 0) + bgr(0, 0, 255),
       false, 3, 2, 3, {{0, 0, kRed}, {2, 0, kRed}, {0, 1, kRed}, {1, 1, kGreen}, {2, 1, kBlue}}},
      // Data that ends in the third row, in a raw packet and in a run's pixel: two rows kept, the rest blank.
      {"short-raw-packet.tga", tgaStart(tga(10, 4, 4, 24)) + packet(4, true) + bgr(255, 0, 0) + packet(4, false) +
                                   times(4, bgr(0, 255, 0)) + packet(4, false) + times(2, bgr(0, 0, 255)),
       true, 4, 4, 3, {{0, 0, kRed}, {3, 0, kRed}, {0, 1, kGreen}, {3, 1, kGreen}, {0, 2, kBlack}, {3, 3, kBlack}}},
      {"short-run.tga", tgaStart(tga(10, 2, 3, 24, 0)) + packet(2, true) + bgr(255, 0, 0) + packet(2, true) +
                            bgr(0, 255, 0) + packet(2, true) + bgr(0, 0, 255).substr(0, 2),
       true, 2, 3, 3, {{0, 2, kRed}, {1, 2, kRed}, {0, 1, kGreen}, {1, 0, kBlack}}},
      // Indices outside [first entry, first entry + length) are black, transparent with alpha.
      {"outside.tga", tgaStart(mappedTga(1, 4, 8, 2, 24, bgr(255, 0, 0) + bgr(0, 255, 0))) + "\x02\x03\x01\x04",
       true, 4, 1, 3, {{0, 0, kRed}, {1, 0, kGreen}, {2, 0, kBlack}, {3, 0, kBlack}}},
      {"outside32.tga", tgaStart(mappedTga(9, 3, 16, 256, 32, bgra(255, 0, 0, 128) + bgra(0, 0, 255, 255))) +
                            packet(2, true) + le16(257) + packet(1, false) + le16(0x1234),
       true, 3, 1, 4, {{0, 0, kBlue}, {1, 0, kBlue}, {2, 0, kClear}}},
      // Colour maps of each entry size, an image id before the map, and a map a true-colour file skips.
      {"mapped24.tga",
       [] {
         TgaFields f = mappedTga(1, 3, 8, 0, 24, bgr(255, 0, 0) + bgr(0, 255, 0) + bgr(0, 0, 255));
         f.id = "made by hand";
         return tgaStart(f) + std::string("\x02\x00\x01", 3);
       }(),
       false, 3, 1, 3, {{0, 0, kBlue}, {1, 0, kRed}, {2, 0, kGreen}}},
      {"mapped16.tga", tgaStart(mappedTga(9, 3, 8, 5, 16, le16(0x7c00) + le16(0x4210))) + packet(2, true) + "\x06" +
                           packet(1, false) + "\x05",
       false, 3, 1, 3, {{0, 0, {131, 131, 131, 255}}, {1, 0, {131, 131, 131, 255}}, {2, 0, kRed}}},
      {"mapped15.tga", tgaStart(mappedTga(1, 2, 16, 1000, 15, le16(0x03e0) + le16(0x001f))) + le16(1001) + le16(1000),
       false, 2, 1, 3, {{0, 0, kBlue}, {1, 0, kGreen}}},
      {"mapped32.tga", tgaStart(mappedTga(1, 2, 8, 0, 32, bgra(255, 0, 0, 0) + bgra(0, 255, 0, 99))) + std::string("\x01\x00", 2),
       false, 2, 1, 4, {{0, 0, {0, 255, 0, 99}}, {1, 0, {255, 0, 0, 0}}}},
      {"skipped-map.tga",
       [] {
         TgaFields f = mappedTga(2, 2, 24, 0, 24, bgr(1, 2, 3) + bgr(4, 5, 6));
         return tgaStart(f) + bgr(0, 0, 255) + bgr(255, 255, 255);
       }(),
       false, 2, 1, 3, {{0, 0, kBlue}, {1, 0, kWhite}}},
      // Grey, grey with alpha, 32-bit colour with its alpha, 15- and 16-bit colour (5-5-5, no alpha).
      {"grey.tga", tgaStart(tga(3, 3, 1, 8)) + std::string("\x00\x80\xff", 3), false, 3, 1, 3,
       {{0, 0, kBlack}, {1, 0, {128, 128, 128, 255}}, {2, 0, kWhite}}},
      {"grey-alpha.tga", tgaStart(tga(11, 3, 1, 16)) + packet(2, true) + std::string("\x40\x00", 2) + packet(1, false) + "\xc0\xff",
       false, 3, 1, 4, {{0, 0, {64, 64, 64, 0}}, {1, 0, {64, 64, 64, 0}}, {2, 0, {192, 192, 192, 255}}}},
      {"alpha.tga", tgaStart(tga(2, 2, 1, 32)) + bgra(0x30, 0x20, 0x10, 0) + bgra(0x60, 0x50, 0x40, 0x80), false,
       2, 1, 4, {{0, 0, {0x30, 0x20, 0x10, 0}}, {1, 0, {0x60, 0x50, 0x40, 0x80}}}},
      {"colour16.tga", tgaStart(tga(2, 2, 1, 16)) + le16(0xfc00) + le16(0x03ff), false, 2, 1, 3,
       {{0, 0, kRed}, {1, 0, {0, 255, 255, 255}}}},
      {"colour15.tga", tgaStart(tga(10, 2, 1, 15)) + packet(2, true) + le16(0x4210), false, 2, 1, 3,
       {{0, 0, {131, 131, 131, 255}}, {1, 0, {131, 131, 131, 255}}}},
      // Rows top or bottom first, each left to right or right to left.
      {"top-left.tga", stored2x2(0x20), false, 2, 2, 3, {{0, 0, kRed}, {1, 0, kGreen}, {0, 1, kBlue}, {1, 1, kWhite}}},
      {"bottom-left.tga", stored2x2(0x00), false, 2, 2, 3,
       {{0, 1, kRed}, {1, 1, kGreen}, {0, 0, kBlue}, {1, 0, kWhite}}},
      {"top-right.tga", stored2x2(0x30), false, 2, 2, 3,
       {{1, 0, kRed}, {0, 0, kGreen}, {1, 1, kBlue}, {0, 1, kWhite}}},
      {"bottom-right.tga", stored2x2(0x10), false, 2, 2, 3,
       {{1, 1, kRed}, {0, 1, kGreen}, {1, 0, kBlue}, {0, 0, kWhite}}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir.file(c.name);
    writeBytes(path, c.content);
    GuardedLoad load = loadGuarded(dir, path, 0);
    if (!load.finished || !load.loaded) {
      ADD_FAILURE() << (load.finished ? "refused: " + load.err : "the load crashed or did not return");
      continue;
    }
    EXPECT_EQ(load.err, "");
    if (c.damaged) {
      EXPECT_EQ(load.out.rfind("[ofImage:warning] " + path + " ends early or is damaged", 0), 0u) << load.out;
      EXPECT_EQ(std::count(load.out.begin(), load.out.end(), '\n'), 1) << load.out;
    } else {
      EXPECT_EQ(load.out, "");
    }
    EXPECT_EQ(load.pixels.getNumChannels(), c.channels);
    if (load.pixels.getWidth() != c.width || load.pixels.getHeight() != c.height) {
      ADD_FAILURE() << load.pixels.getWidth() << " x " << load.pixels.getHeight();
      continue;
    }
    for (const Probe& p : c.probes) {
      EXPECT_EQ(pixelAt(load.pixels, p.x, p.y), p.rgba) << "at " << p.x << ", " << p.y;
    }
  }
}

TEST(PictureTga, WhatFreeImageWritesDecodesAsFreeImageDecodesIt) {
  // Odd widths, so that FreeImage's own rows are padded; half noise and half flat, so that
  // its run-length writer makes both kinds of packet.
  auto colour = [](int x, int y) { return x < 20 ? noise(4)(x, y) : std::array<int, 4>{40, 90, 200, 77}; };
  struct Case {
    const char* name;
    int bpp;
  };
  const Case cases[] = {{"palette.tga", 8}, {"colour16.tga", 16}, {"colour24.tga", 24}, {"colour32.tga", 32}};
  TempDir dir;
  for (const Case& c : cases) {
    for (int flags : {TARGA_DEFAULT, TARGA_SAVE_RLE}) {
      SCOPED_TRACE(testing::Message() << c.name << (flags ? ", run-length" : ", raw"));
      FIBITMAP* dib = makeBitmap(37, 23, c.bpp == 32 ? 32 : 24, colour);
      if (c.bpp == 8 || c.bpp == 16) {
        FIBITMAP* fewer = c.bpp == 8 ? FreeImage_ColorQuantize(dib, FIQ_WUQUANT) : FreeImage_ConvertTo16Bits555(dib);
        FreeImage_Unload(dib);
        dib = fewer;
      }
      std::string path = dir.file(c.name);
      writeRaw(dib, FIF_TARGA, path, flags);
      RawPicture raw = readRaw(path);
      ASSERT_EQ(raw.bpp, static_cast<unsigned>(c.bpp));
      ofImage image;
      ASSERT_TRUE(image.loadImage(path));
      ASSERT_EQ(image.getWidth(), 37);
      ASSERT_EQ(image.getHeight(), 23);
      EXPECT_EQ(image.getPixelsRef().getNumChannels(), c.bpp == 32 ? 4 : 3);
      int mismatches = 0;
      for (int y = 0; y < 23; y++) {
        for (int x = 0; x < 37; x++) mismatches += pixelAt(image.getPixelsRef(), x, y) != raw.at(x, y);
      }
      EXPECT_EQ(mismatches, 0);
    }
  }
}

TEST(PictureShrink, EachPixelIsTheMeanOfThePixelsItCovers) {
  // 4032 x 2016 to 1344 x 672: every output pixel covers 3 x 3 source pixels. With alpha,
  // colour is averaged weighted by alpha.
  TempDir dir;
  for (int channels : {3, 4}) {
    SCOPED_TRACE(testing::Message() << channels << " channels");
    auto colour = noise(channels);
    std::string path = dir.file("noise.png");
    writeRaw(makeBitmap(4032, 2016, channels * 8, colour), FIF_PNG, path);
    ofImage image;
    ASSERT_TRUE(loadShrunk(image, path, 4032, 2016, 1344, 672));
    ASSERT_EQ(image.getPixelsRef().getNumChannels(), channels);
    int worst = 0;
    for (int y = 0; y < 672; y += 37) {
      for (int x = 0; x < 1344; x += 41) {
        double sum[4] = {0, 0, 0, 0};
        for (int dy = 0; dy < 3; dy++) {
          for (int dx = 0; dx < 3; dx++) {
            std::array<int, 4> c = colour(3 * x + dx, 3 * y + dy);
            double weight = channels == 4 ? c[3] : 1;
            for (int i = 0; i < 3; i++) sum[i] += weight * c[i];
            sum[3] += weight;
          }
        }
        std::array<int, 4> got = pixelAt(image.getPixelsRef(), x, y);
        for (int i = 0; i < 3; i++) worst = std::max(worst, std::abs(got[i] - int(std::lround(sum[i] / sum[3]))));
        if (channels == 4) worst = std::max(worst, std::abs(got[3] - int(std::lround(sum[3] / 9))));
      }
    }
    EXPECT_LE(worst, 1);
  }
}

TEST(PictureShrink, EveryFormatShrinksToTheLongestSideAndKeepsSmallerPicturesAsTheyAre) {
  TempDir dir;
  // A soft gradient, which every format keeps closely.
  auto gradient = [](int x, int y) { return std::array<int, 4>{x * 255 / 2999, y * 255 / 1499, 128, 255}; };
  struct Case {
    const char* name;
    FREE_IMAGE_FORMAT format;
    int flags;
    int tolerance;
  };
  const Case cases[] = {
      {"big.png", FIF_PNG, 0, 2},
      {"big.jpg", FIF_JPEG, JPEG_QUALITYSUPERB, 4},
      {"big.tga", FIF_TARGA, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir.file(c.name);
    writeRaw(makeBitmap(3000, 1500, 24, gradient), c.format, path, c.flags);
    ofImage image;
    ASSERT_TRUE(loadShrunk(image, path, 3000, 1500, 1344, 672));
    for (int y : {5, 300, 666}) {
      for (int x : {5, 700, 1338}) {
        // The gradient at the centre of the source area the pixel covers.
        double sx = (x + 0.5) * 3000 / 1344 - 0.5, sy = (y + 0.5) * 1500 / 672 - 0.5;
        expectNear(pixelAt(image.getPixelsRef(), x, y),
                   {int(std::lround(sx * 255 / 2999)), int(std::lround(sy * 255 / 1499)), 128, 255}, c.tolerance,
                   "at " + std::to_string(x) + ", " + std::to_string(y));
      }
    }
  }

  // Within the limit nothing changes: the same pixels as a full load.
  for (const char* name : {"fits.png", "fits.jpg", "fits.gif", "fits.tga"}) {
    SCOPED_TRACE(name);
    std::string path = dir.file(name);
    FREE_IMAGE_FORMAT format = FreeImage_GetFIFFromFilename(name);
    if (format == FIF_GIF) {
      writeRaw(FreeImage_ColorQuantize(makeBitmap(1344, 300, 24, noise(3)), FIQ_WUQUANT), format, path);
    } else {
      writeRaw(makeBitmap(1344, 300, 24, noise(3)), format, path);
    }
    ofImage full, limited;
    ASSERT_TRUE(full.loadImage(path));
    ASSERT_TRUE(loadShrunk(limited, path, 1344, 300, 1344, 300));
    EXPECT_EQ(0, std::memcmp(full.getPixels(), limited.getPixels(), 1344 * 300 * 3));
  }
}

TEST(PictureShrink, AnInterlacedPngGivesThePixelsOfItsPlainTwin) {
  // Its pixels arrive pass by pass, scattered over the picture, and are placed (full size)
  // or summed (shrunk) where they belong.
  TempDir dir;
  for (int channels : {3, 4}) {
    SCOPED_TRACE(testing::Message() << channels << " channels");
    std::string plain = dir.file("plain.png"), interlaced = dir.file("interlaced.png");
    writeRaw(makeBitmap(2011, 1003, channels * 8, noise(channels)), FIF_PNG, plain);
    writeRaw(makeBitmap(2011, 1003, channels * 8, noise(channels)), FIF_PNG, interlaced, PNG_INTERLACED);
    for (int maxSide : {0, 1344}) {
      ofImage a, b;
      int w = 0, h = 0;
      ASSERT_TRUE(a.loadImage(plain, maxSide, w, h));
      ASSERT_TRUE(b.loadImage(interlaced, maxSide, w, h));
      ASSERT_EQ(a.getWidth(), b.getWidth());
      ASSERT_EQ(a.getHeight(), b.getHeight());
      const size_t bytes = static_cast<size_t>(a.getWidth() * a.getHeight()) * channels;
      int worst = 0;
      for (size_t i = 0; i < bytes; i++) worst = std::max(worst, std::abs(a.getPixels()[i] - b.getPixels()[i]));
      EXPECT_LE(worst, maxSide == 0 ? 0 : 1) << "longest side " << maxSide;
    }
  }
}

TEST(PictureShrink, TheShorterSideIsRoundedAndNeverZero) {
  struct Case {
    int w, h, maxSide, outW, outH;
  };
  const Case cases[] = {
      {2000, 999, 1344, 1344, 671}, {999, 2000, 1344, 671, 1344}, {1344, 1344, 1344, 1344, 1344},
      {1345, 1, 1344, 1344, 1},     {100000, 3, 1344, 1344, 1},   {500, 300, 0, 500, 300},
  };
  for (const Case& c : cases) {
    int w = 0, h = 0;
    ofShrunkSize(c.w, c.h, c.maxSide, w, h);
    EXPECT_EQ(w, c.outW) << c.w << " x " << c.h;
    EXPECT_EQ(h, c.outH) << c.w << " x " << c.h;
  }
}

TEST(PictureLoad, TheBundledPicturesDecodeAsFreeImageDecodesThem) {
  // The assets keep the very pixels they had, decoded by FreeImage directly.
  const std::string data = std::string(LUMIVANE_SOURCE_DIR) + "/data/";
  const char* assets[] = {"asset/part/perticle.png", "asset/part/smoke.png",      "asset/view/instructions.png",
                          "asset/view/save_bt.png",  "skybox/day/front.jpg",      "skybox/night/down.jpg",
                          "skybox/dusk/left.jpg"};
  for (const char* asset : assets) {
    SCOPED_TRACE(asset);
    RawPicture raw = readRaw(data + asset);
    ofImage image;
    ASSERT_TRUE(image.loadImage(data + asset));
    ASSERT_EQ(image.getWidth(), raw.width);
    ASSERT_EQ(image.getHeight(), raw.height);
    int mismatches = 0;
    for (int y = 0; y < raw.height; y++) {
      for (int x = 0; x < raw.width; x++) mismatches += pixelAt(image.getPixelsRef(), x, y) != raw.at(x, y);
    }
    EXPECT_EQ(mismatches, 0);
  }
}
