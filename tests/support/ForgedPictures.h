#pragma once
// Picture files made byte by byte: headers that claim more than the data behind them, and
// markers added to real files, for the tests of what the image loader refuses and reads.
#include <cstdint>
#include <string>
#include <vector>

std::string readBytes(const std::string& path);
void writeBytes(const std::string& path, const std::string& bytes);

// Headers that promise a picture far larger than the few bytes of data behind them.
std::string forgedBmp(uint32_t w, uint32_t h);
std::string forgedPng(uint32_t w, uint32_t h);
// A logical screen of sw × sh holding one frame of fw × fh.
std::string forgedGif(unsigned sw, unsigned sh, unsigned fw, unsigned fh);
// One frame of a GIF made byte by byte. indices run top row first (the file takes them pass
// by pass when interlaced) and may stop short of width × height; a local colour map (3 bytes
// a colour, a power of two colours) when localMap is not empty; a control extension with
// that transparent index before the frame when transparent is not -1.
struct ForgedGifFrame {
  unsigned width = 0, height = 0;
  std::vector<unsigned char> indices = {};
  unsigned left = 0, top = 0;
  std::string localMap = {};
  bool interlaced = false;
  int transparent = -1;
};
// A GIF whose sw × sh screen has globalMap (none when empty) and holds frames. The image
// data holds literal codes only, so a cut at any byte ends it after as many pixels.
std::string gifFile(unsigned sw, unsigned sh, const std::string& globalMap, const std::vector<ForgedGifFrame>& frames);
// A 24-bit TGA header (run-length packed when rle) followed by dataBytes of pixel data.
std::string forgedTga(unsigned w, unsigned h, bool rle, size_t dataBytes);

// The fields of a TGA header; the image id and colour map, when given, follow the 18 bytes.
struct TgaFields {
  unsigned type = 2;  // 1 colour-mapped, 2 true colour, 3 grey; 8 more when run-length packed
  unsigned width = 1, height = 1, depth = 24;
  unsigned descriptor = 0x20;  // bit 5: rows top first; bit 4: right to left
  unsigned mapFirst = 0, mapEntryBits = 0;
  std::string map;  // entries of mapEntryBits each, as stored
  std::string id;
};
// The header, image id and colour map of fields, for pixel data to follow.
std::string tgaStart(const TgaFields& fields);

// A JPEG whose frame header is rewritten to claim w × h.
std::string withJpegSize(const std::string& jpeg, unsigned w, unsigned h);
// A JPEG with an Exif segment holding only the orientation tag, in either byte order.
std::string withExifOrientation(const std::string& jpeg, int orientation, bool bigEndian);

// A w × h JPEG of soft gradients made with libjpeg: progressive (libjpeg's own scan script)
// or sequential, in CMYK (with Adobe's marker, inks inverted) or in colour, arithmetic- or
// Huffman-coded.
std::string encodedJpeg(int w, int h, bool progressive, bool cmyk, bool arithmetic = false);
// The JPEG with bytes put right after its start-of-image marker.
std::string withBytesAfterStart(const std::string& jpeg, const std::string& bytes);
// The JPEG with count copies of its first scan's header, each with no data, before its end.
std::string withEmptyScans(const std::string& jpeg, int count);
// A w × h PNG of one bit a pixel, all black, made with libpng (Adam7-interlaced when asked).
std::string blackBitmapPng(int w, int h, bool interlaced);
