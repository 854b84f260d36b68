// The kit's own PNG and JPEG writers, checked against zlib and FreeImage.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "ImageFixtures.h"
#include "ofImage.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t bigEndian(const unsigned char* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Noise, so that the filter's differences wrap around in both directions.
ofPixels noise(int w, int h, ofImageType type, unsigned seed) {
  ofPixels pixels;
  pixels.allocate(w, h, type);
  const size_t size = static_cast<size_t>(w) * h * pixels.getNumChannels();
  for (size_t i = 0; i < size; ++i) {
    seed = seed * 1103515245u + 12345u;
    pixels.getPixels()[i] = static_cast<unsigned char>(seed >> 23);
  }
  return pixels;
}

struct Chunk {
  std::string type;
  Bytes data;
};

// The file's chunks, each with its CRC checked; empty with a failure when it is no PNG.
std::vector<Chunk> chunksOf(const Bytes& file) {
  const unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<Chunk> chunks;
  if (file.size() < 8 || !std::equal(signature, signature + 8, file.begin())) {
    ADD_FAILURE() << "no PNG signature";
    return chunks;
  }
  for (size_t at = 8; at < file.size();) {
    if (file.size() - at < 12) {
      ADD_FAILURE() << "a chunk is cut short at " << at;
      return {};
    }
    const uint32_t length = bigEndian(&file[at]);
    if (file.size() - at - 12 < length) {
      ADD_FAILURE() << "a chunk is longer than the file at " << at;
      return {};
    }
    const unsigned char* type = &file[at + 4];
    uLong crc = crc32(0, type, 4 + length);
    EXPECT_EQ(bigEndian(type + 4 + length), crc) << "CRC of chunk " << std::string(type, type + 4);
    chunks.push_back({std::string(type, type + 4), Bytes(type + 4, type + 4 + length)});
    at += 12 + length;
  }
  return chunks;
}

TEST(PngWriter, EveryKindOfPixelsRoundTripsThroughAWellFormedFile) {
  struct Case {
    int w, h;
    ofImageType type;
    unsigned colourType;
  };
  // Sizes around the writer's strips of 64 rows: one row, one strip, one more, several.
  const Case cases[] = {
      {1, 1, OF_IMAGE_COLOR_ALPHA, 6}, {5, 3, OF_IMAGE_COLOR, 2},    {7, 64, OF_IMAGE_GRAYSCALE, 0},
      {3, 65, OF_IMAGE_COLOR_ALPHA, 6}, {301, 130, OF_IMAGE_COLOR, 2}, {300, 200, OF_IMAGE_COLOR_ALPHA, 6},
      {2880, 150, OF_IMAGE_COLOR_ALPHA, 6},
  };
  TempDir dir;
  unsigned seed = 7;
  for (const Case& c : cases) {
    std::string what = std::to_string(c.w) + " x " + std::to_string(c.h) + ", type " + std::to_string(c.colourType);
    SCOPED_TRACE(what);
    ofPixels pixels = noise(c.w, c.h, c.type, seed++);
    ofImage image;
    image.setFromPixels(pixels);
    std::string path = dir.file("noise.png");
    testing::internal::CaptureStderr();
    ASSERT_TRUE(image.saveImage(path));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    std::vector<Chunk> chunks = chunksOf(slurp(path));
    ASSERT_GE(chunks.size(), 3u);
    ASSERT_EQ(chunks.front().type, "IHDR");
    const Bytes& header = chunks.front().data;
    ASSERT_EQ(header.size(), 13u);
    EXPECT_EQ(bigEndian(&header[0]), uint32_t(c.w));
    EXPECT_EQ(bigEndian(&header[4]), uint32_t(c.h));
    EXPECT_EQ(header[8], 8) << "bits a channel";
    EXPECT_EQ(header[9], c.colourType);
    EXPECT_EQ(header[12], 0) << "not interlaced";
    EXPECT_EQ(chunks.back().type, "IEND");
    EXPECT_TRUE(chunks.back().data.empty());

    // The IDAT chunks together are one zlib stream whose checksum holds.
    Bytes stream;
    for (const Chunk& chunk : chunks) {
      if (chunk.type == "IDAT") stream.insert(stream.end(), chunk.data.begin(), chunk.data.end());
    }
    const size_t rowBytes = static_cast<size_t>(c.w) * pixels.getNumChannels() + 1;
    Bytes rows(rowBytes * c.h + 1);
    uLongf length = rows.size();
    EXPECT_EQ(uncompress(rows.data(), &length, stream.data(), stream.size()), Z_OK);
    EXPECT_EQ(length, rowBytes * c.h);

    RawPicture raw = readRaw(path);
    ASSERT_EQ(raw.format, FIF_PNG);
    EXPECT_EQ(raw.bpp, 8u * pixels.getNumChannels());
    ASSERT_EQ(raw.width, c.w);
    ASSERT_EQ(raw.height, c.h);
    int wrong = 0;
    for (int y = 0; y < c.h; ++y) {
      for (int x = 0; x < c.w; ++x) wrong += raw.at(x, y) != pixelAt(pixels, x, y);
    }
    EXPECT_EQ(wrong, 0) << "pixels that differ";
  }
}

// Out of memory the writer gives up with its threads joined, and the save logs its usual
// line. Each save runs in a process of its own whose address space may grow by a little more
// than the one before, from nothing until the save succeeds: on the way the writer's threads
// start but their strips' buffers cannot be had.
TEST(PngWriter, OutOfMemoryTheSaveFailsAndSaysSoWithoutEndingTheProcess) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "AddressSanitizer ends the process itself on an allocation that fails";
#endif
  TempDir dir;
  const std::string unlimited = dir.file("whole.png");
  ChildResult reference = runProgram({LUMIVANE_SAVE_UNDER_LIMIT, unlimited}, 120);
  ASSERT_TRUE(reference.finished && reference.exitCode == 0 && reference.output.empty()) << reference.output;
  const Bytes whole = slurp(unlimited);
  int failed = 0, saved = 0;
  // Each thread's stack and memory take address space of their own.
  const int most = 64 + 16 * static_cast<int>(std::thread::hardware_concurrency());
  for (int spare = 0; saved == 0 && spare <= most; spare += 4) {
    SCOPED_TRACE(testing::Message() << spare << " MiB to spare");
    const std::string path = dir.file("spare-" + std::to_string(spare) + ".png");
    // Only a failure waits for the deadline, which a loaded machine is far from.
    ChildResult child = runProgram({LUMIVANE_SAVE_UNDER_LIMIT, path, std::to_string(spare)}, 120);
    EXPECT_TRUE(child.finished) << "the process ended by a signal:\n" << child.output;
    EXPECT_EQ(child.exitCode, 0) << child.output;
    if (std::filesystem::exists(path)) {
      EXPECT_TRUE(slurp(path) == whole) << "the file saved is not the whole picture";
      EXPECT_EQ(child.output, "");
      ++saved;
    } else {
      EXPECT_EQ(child.output, "[ofImage:error] Couldn't save image to " + path + ": not enough memory\n");
      ++failed;
    }
  }
  EXPECT_GT(failed, 0) << "no limit was too small";
  EXPECT_GT(saved, 0) << "no limit up to " << most << " MiB was large enough";
}

// The JPEG writer makes the file FreeImage made before it, byte for byte, at every quality.
TEST(JpegWriter, WritesTheBytesFreeImageWrites) {
  struct Case {
    ofImageType type;
    int quality;
    int freeImageFlags;
  };
  const Case cases[] = {
      {OF_IMAGE_COLOR_ALPHA, OF_IMAGE_QUALITY_BEST, JPEG_QUALITYSUPERB},
      {OF_IMAGE_COLOR, OF_IMAGE_QUALITY_HIGH, JPEG_QUALITYGOOD},
      {OF_IMAGE_COLOR_ALPHA, OF_IMAGE_QUALITY_MEDIUM, JPEG_QUALITYNORMAL},
      {OF_IMAGE_COLOR, OF_IMAGE_QUALITY_LOW, JPEG_QUALITYAVERAGE},
      {OF_IMAGE_COLOR_ALPHA, OF_IMAGE_QUALITY_WORST, JPEG_QUALITYBAD},
      {OF_IMAGE_GRAYSCALE, OF_IMAGE_QUALITY_BEST, JPEG_QUALITYSUPERB},
  };
  TempDir dir;
  unsigned seed = 99;
  for (const Case& c : cases) {
    SCOPED_TRACE("quality " + std::to_string(c.quality) + ", channels " + std::to_string(int(c.type)));
    // Not a multiple of the 16-pixel blocks either way.
    ofPixels pixels = noise(70, 37, c.type, seed++);
    ofImage image;
    image.setFromPixels(pixels);
    std::string ours = dir.file("ours.jpg");
    ASSERT_TRUE(image.saveImage(ours, c.quality));

    const int channels = pixels.getNumChannels();
    FIBITMAP* dib = FreeImage_Allocate(70, 37, channels == 1 ? 8 : 24, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK,
                                       FI_RGBA_BLUE_MASK);
    if (channels == 1) {
      RGBQUAD* palette = FreeImage_GetPalette(dib);
      for (int i = 0; i < 256; i++) palette[i].rgbRed = palette[i].rgbGreen = palette[i].rgbBlue = BYTE(i);
    }
    for (int y = 0; y < 37; ++y) {
      BYTE* row = FreeImage_GetScanLine(dib, 36 - y);
      for (int x = 0; x < 70; ++x) {
        std::array<int, 4> p = pixelAt(pixels, x, y);
        if (channels == 1) {
          row[x] = BYTE(p[0]);
          continue;
        }
        row[x * 3 + FI_RGBA_RED] = BYTE(p[0]);
        row[x * 3 + FI_RGBA_GREEN] = BYTE(p[1]);
        row[x * 3 + FI_RGBA_BLUE] = BYTE(p[2]);
      }
    }
    std::string theirs = dir.file("theirs.jpg");
    writeRaw(dib, FIF_JPEG, theirs, c.freeImageFlags);
    Bytes mine = slurp(ours), reference = slurp(theirs);
    auto differ = std::mismatch(mine.begin(), mine.end(), reference.begin(), reference.end());
    EXPECT_TRUE(mine == reference) << mine.size() << " bytes against FreeImage's " << reference.size()
                                   << ", the first difference at byte " << differ.first - mine.begin();
  }
}

}  // namespace
