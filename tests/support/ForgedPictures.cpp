/*
 * Builds picture files byte by byte for the loader tests. The BMP, PNG, GIF and TGA forgers write
 * headers by hand, using the little- and big-endian helpers. PNG chunks carry a CRC-32 computed
 * here. gifFile writes real LZW image data made only of literal codes, and withJpegSize,
 * withExifOrientation, withBytesAfterStart and withEmptyScans edit the segments of a JPEG from
 * encodedJpeg, which libjpeg produces. blackBitmapPng writes through libpng into a string.
 */
#include "ForgedPictures.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include <jpeglib.h>

namespace {
// Appends the low 32 bits of v, least significant byte first; the two 16-bit helpers below append
// two bytes in the order their names give.
void put32le(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; i++) s += static_cast<char>(v >> (8 * i) & 0xff);
}
void put16le(std::string& s, unsigned v) {
  s += static_cast<char>(v & 0xff);
  s += static_cast<char>(v >> 8 & 0xff);
}
void put16be(std::string& s, unsigned v) {
  s += static_cast<char>(v >> 8 & 0xff);
  s += static_cast<char>(v & 0xff);
}

// This is the bitwise, reflected CRC-32 that PNG requires: the register starts at all ones and the
// result is inverted at the end.
uint32_t crc32(const std::string& bytes) {
  uint32_t crc = 0xffffffffu;
  for (unsigned char b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; k++) crc = crc & 1 ? (crc >> 1) ^ 0xedb88320u : crc >> 1;
  }
  return ~crc;
}

// A chunk is laid out as the big-endian length of data alone, then the type, the data, and a
// big-endian CRC over type and data together.
std::string pngChunk(const std::string& type, const std::string& data) {
  std::string s;
  for (int i = 3; i >= 0; i--) s += static_cast<char>(data.size() >> (8 * i) & 0xff);
  uint32_t crc = crc32(type + data);
  s += type + data;
  for (int i = 3; i >= 0; i--) s += static_cast<char>(crc >> (8 * i) & 0xff);
  return s;
}
// The flag bits of a colour map of map.size() / 3 colours: 0 for none.
unsigned colourMapBits(const std::string& map) {
  // The GIF size field n means 2^(n+1) colours. A 12-byte map holds 4 colours: bits rises to 2
  // because 3<<2 is 12, so the result is 0x81. A 9-byte or 3-byte map matches no power of two of
  // at least two colours, so it throws.
  if (map.empty()) return 0;
  unsigned bits = 1;
  while ((3u << bits) < map.size()) bits++;
  if ((3u << bits) != map.size()) throw std::runtime_error("a colour map holds a power of two colours");
  return 0x80 | (bits - 1);
}

// A frame's image data: its code size, then LZW codes in sub-blocks of up to 255 bytes.
// A clear code comes before the table would grow past the first code width, so every code
// is one pixel and the width never changes.
std::string gifImageData(const std::vector<unsigned char>& indices) {
  // The fewest bits that hold every index, and at least two, as GIF asks.
  unsigned size = 2;
  // For example, index 5 needs three bits, so size becomes 3; indices up to 3 keep the minimum of
  // 2.
  for (unsigned char i : indices) {
    while (i >> size) size++;
  }
  // The clear code is 2^size and the end code follows it; codes are one bit wider than size. With
  // size 2, clear is 4, codes are 3 bits, and a clear goes before every second pixel.
  const unsigned clear = 1u << size, width = size + 1;
  std::string codes;
  unsigned long pending = 0;
  unsigned bits = 0;
  // Packs codes least significant bit first, as GIF does. pending holds the bits not yet written,
  // and every full byte moves into codes.
  auto put = [&](unsigned code) {
    pending |= static_cast<unsigned long>(code) << bits;
    for (bits += width; bits >= 8; bits -= 8, pending >>= 8) codes += static_cast<char>(pending & 0xff);
  };
  for (size_t i = 0; i < indices.size(); i++) {
    // Since size is at least 2, clear - 2 is at least 2, so the modulo never divides by zero.
    if (i % (clear - 2) == 0) put(clear);
    put(indices[i]);
  }
  put(clear + 1);
  // Flushes the last partial byte; its high bits are zero.
  if (bits > 0) codes += static_cast<char>(pending & 0xff);
  std::string s(1, static_cast<char>(size));
  // Each sub-block is prefixed with its length of at most 255. The '\0' appended at the end is the
  // zero-length block that ends the image data.
  for (size_t at = 0; at < codes.size(); at += 255) {
    std::string block = codes.substr(at, 255);
    s += static_cast<char>(block.size()) + block;
  }
  return s + '\0';
}

// Interlaced frames store every eighth row from 0, every eighth from 4, every fourth from
// 2, then every second from 1.
std::vector<unsigned char> interlaced(const ForgedGifFrame& frame) {
  std::vector<unsigned char> out;
  // The four interlace passes as (first row, step) pairs: (0,8), (4,8), (2,4), (1,2).
  const unsigned first[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; pass++) {
    for (unsigned y = first[pass]; y < frame.height; y += step[pass]) {
      // Row y starts at y * width in the top-first index list.
      auto row = frame.indices.begin() + static_cast<std::ptrdiff_t>(y * frame.width);
      out.insert(out.end(), row, row + frame.width);
    }
  }
  return out;
}
}  // namespace

std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Writes a 54-byte BMP header: a 14-byte file header whose size field counts 16 data bytes, then a
// 40-byte info header with w, h, one plane, 24 bits a pixel and six zero fields. Only 16 pixel
// bytes follow, whatever w and h claim.
std::string forgedBmp(uint32_t w, uint32_t h) {
  std::string s = "BM";
  put32le(s, 54 + 16);
  put32le(s, 0);
  put32le(s, 54);
  put32le(s, 40);
  put32le(s, w);
  put32le(s, h);
  put16le(s, 1);
  put16le(s, 24);
  for (int i = 0; i < 6; i++) put32le(s, 0);
  return s + std::string(16, '\x7f');
}

// The IHDR holds the big-endian width and height, then the five bytes of the existing comment. A
// single short IDAT follows, and an empty IEND ends the file.
std::string forgedPng(uint32_t w, uint32_t h) {
  std::string header;
  for (uint32_t v : {w, h}) {
    for (int i = 3; i >= 0; i--) header += static_cast<char>(v >> (8 * i) & 0xff);
  }
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB
  return std::string("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) +
         pngChunk("IDAT", std::string("\x78\x9c\x63\x00\x00", 5)) + pngChunk("IEND", "");
}

// Writes the screen size, a two-colour global table, a comment extension, then an image descriptor
// at (0,0) of fw × fh, followed by a fixed tail.
std::string forgedGif(unsigned sw, unsigned sh, unsigned fw, unsigned fh) {
  std::string s = "GIF89a";
  put16le(s, sw);
  put16le(s, sh);
  s += std::string("\x80\x00\x00", 3);            // a global table of two colours
  s += std::string("\x00\x00\x00\xff\xff\xff", 6);
  s += std::string("\x21\xfe\x03", 3) + "abc" + std::string(1, '\0');  // a comment before the frame
  s += "\x2c";
  put16le(s, 0);
  put16le(s, 0);
  put16le(s, fw);
  put16le(s, fh);
  s += std::string("\x00\x02\x02\x44\x01\x00\x3b", 7);
  return s;
}

// Type 10 is the run-length form of type 2; all other fields keep the TgaFields defaults, among
// them depth 24 and rows top first.
std::string forgedTga(unsigned w, unsigned h, bool rle, size_t dataBytes) {
  TgaFields fields;
  fields.type = rle ? 10 : 2;
  fields.width = w;
  fields.height = h;
  return tgaStart(fields) + std::string(dataBytes, '\x7f');
}

// The 18 header bytes come first: id length, map flag, type, map first index, map count, entry
// bits, origin, size, depth and descriptor. The id and map follow them.
std::string tgaStart(const TgaFields& fields) {
  const bool hasMap = fields.mapEntryBits != 0;
  std::string s;
  s += static_cast<char>(fields.id.size());
  s += static_cast<char>(hasMap ? 1 : 0);
  s += static_cast<char>(fields.type);
  put16le(s, fields.mapFirst);
  // The entry count is map bytes divided by whole bytes per entry. 15-bit entries take 2 bytes
  // each, so a 6-byte map holds 3 entries.
  put16le(s, hasMap ? static_cast<unsigned>(fields.map.size() / ((fields.mapEntryBits + 7) / 8)) : 0);
  s += static_cast<char>(fields.mapEntryBits);
  s += std::string(4, '\0');  // origin
  put16le(s, fields.width);
  put16le(s, fields.height);
  s += static_cast<char>(fields.depth);
  s += static_cast<char>(fields.descriptor);
  return s + fields.id + fields.map;
}

// Walks the segments after the 2-byte start marker. Each segment length counts its own two bytes.
// In a baseline (0xC0) or progressive (0xC2) frame header, the 16-bit height and width sit after
// the length and a one-byte precision, at offset 5.
std::string withJpegSize(const std::string& jpeg, unsigned w, unsigned h) {
  std::string s = jpeg;
  size_t at = 2;
  // The walk stops at the first byte that is not 0xFF, or near the end of the data; reaching no
  // frame header by then throws.
  while (at + 4 <= s.size() && static_cast<unsigned char>(s[at]) == 0xFF) {
    unsigned marker = static_cast<unsigned char>(s[at + 1]);
    size_t length = static_cast<unsigned char>(s[at + 2]) << 8 | static_cast<unsigned char>(s[at + 3]);
    if (marker == 0xC0 || marker == 0xC2) {
      std::string size;
      put16be(size, h);
      put16be(size, w);
      s.replace(at + 5, 4, size);
      return s;
    }
    at += 2 + length;
  }
  throw std::runtime_error("no frame header in the JPEG");
}

std::string withExifOrientation(const std::string& jpeg, int orientation, bool bigEndian) {
  auto put16 = [bigEndian](std::string& s, unsigned v) { bigEndian ? put16be(s, v) : put16le(s, v); };
  // A 32-bit value in big-endian order is its high half, then its low half, each written
  // big-endian.
  auto put32 = [&](std::string& s, uint32_t v) {
    if (bigEndian) {
      put16be(s, v >> 16);
      put16be(s, v & 0xffff);
    } else {
      put32le(s, v);
    }
  };
  std::string tiff = bigEndian ? "MM" : "II";
  put16(tiff, 42);
  put32(tiff, 8);   // the first directory follows the header
  put16(tiff, 2);   // two entries: a resolution unit before the orientation
  // Each directory entry is 12 bytes: tag, type 3 (16-bit), count 1, then a 4-byte value field
  // whose first two bytes hold the value and whose rest is zero padding.
  put16(tiff, 0x0128);
  put16(tiff, 3);
  put32(tiff, 1);
  put16(tiff, 2);
  put16(tiff, 0);
  put16(tiff, 0x0112);
  put16(tiff, 3);
  put32(tiff, 1);
  put16(tiff, static_cast<unsigned>(orientation));
  put16(tiff, 0);
  put32(tiff, 0);   // no further directory
  std::string body = std::string("Exif\0\0", 6) + tiff;
  std::string segment = "\xFF\xE1";
  // The segment length counts its own two bytes along with the body; the segment goes right after
  // the start marker.
  put16be(segment, static_cast<unsigned>(body.size() + 2));
  return jpeg.substr(0, 2) + segment + body + jpeg.substr(2);
}

std::string encodedJpeg(int w, int h, bool progressive, bool cmyk, bool arithmetic) {
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // libjpeg allocates the output buffer and sets size as it writes; the bytes are copied out
  // before the buffer is freed.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(w);
  info.image_height = static_cast<JDIMENSION>(h);
  info.input_components = cmyk ? 4 : 3;
  info.in_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 90, TRUE);
  info.arith_code = arithmetic ? TRUE : FALSE;
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<unsigned char> row(static_cast<size_t>(w) * info.input_components);
  while (info.next_scanline < info.image_height) {
    int y = static_cast<int>(info.next_scanline);
    for (int x = 0; x < w; x++) {
      unsigned char* p = &row[static_cast<size_t>(x) * info.input_components];
      // Red runs across x and green down y from 0 to 255, with blue fixed at 128. max(1, ...)
      // keeps a one-pixel width or height from dividing by zero.
      p[0] = static_cast<unsigned char>(x * 255 / std::max(1, w - 1));
      p[1] = static_cast<unsigned char>(y * 255 / std::max(1, h - 1));
      p[2] = 128;
      if (cmyk) p[3] = 255;
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  std::string bytes(reinterpret_cast<char*>(buffer), size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return bytes;
}

std::string withBytesAfterStart(const std::string& jpeg, const std::string& bytes) {
  return jpeg.substr(0, 2) + bytes + jpeg.substr(2);
}

// Copies the first start-of-scan marker and its header, whose length counts its own two bytes,
// count times before the last two bytes, taken as the end marker. With a 12-byte length, count 2
// adds 28 bytes.
std::string withEmptyScans(const std::string& jpeg, int count) {
  size_t at = jpeg.find("\xff\xda");
  if (at == std::string::npos || at + 4 > jpeg.size()) throw std::runtime_error("no scan in the JPEG");
  size_t length = static_cast<unsigned char>(jpeg[at + 2]) << 8 | static_cast<unsigned char>(jpeg[at + 3]);
  std::string header = jpeg.substr(at, 2 + length);
  std::string scans;
  for (int i = 0; i < count; i++) scans += header;
  return jpeg.substr(0, jpeg.size() - 2) + scans + jpeg.substr(jpeg.size() - 2);
}

namespace {
// The libpng write callback: io_ptr is the string passed to png_set_write_fn, and each block
// written is appended to it.
void appendPng(png_structp png, png_bytep data, png_size_t size) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), size);
}
}  // namespace

std::string blackBitmapPng(int w, int h, bool interlaced) {
  std::string bytes;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back here, and the jump becomes an exception.
  if (setjmp(png_jmpbuf(png))) throw std::runtime_error("libpng could not write the picture");
  png_set_write_fn(png, &bytes, appendPng, nullptr);
  png_set_compression_level(png, 9);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 1, PNG_COLOR_TYPE_GRAY,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // One bit a pixel means (w + 7) / 8 bytes a row, so w = 10 needs 2 bytes; grey value 0 is black.
  std::vector<png_byte> row(static_cast<size_t>(w + 7) / 8, 0);
  // This returns 7 for Adam7 and 1 otherwise. libpng expects every full row once a pass and picks
  // out that pass's pixels itself.
  int passes = png_set_interlace_handling(png);
  for (int pass = 0; pass < passes; pass++) {
    for (int y = 0; y < h; y++) png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return bytes;
}

std::string gifFile(unsigned sw, unsigned sh, const std::string& globalMap, const std::vector<ForgedGifFrame>& frames) {
  std::string s = "GIF89a";
  put16le(s, sw);
  put16le(s, sh);
  s += static_cast<char>(colourMapBits(globalMap));
  s += std::string(2, '\0');  // background colour and aspect
  s += globalMap;
  for (const ForgedGifFrame& frame : frames) {
    if (frame.transparent >= 0) {
      // The control extension carries frame.transparent as its transparent index, cast to one
      // byte.
      s += std::string("\x21\xf9\x04\x01\x00\x00", 6) + static_cast<char>(frame.transparent) + '\0';
    }
    s += "\x2c";
    put16le(s, frame.left);
    put16le(s, frame.top);
    put16le(s, frame.width);
    put16le(s, frame.height);
    // Bit 0x40 of the frame's flag byte marks interlacing, next to the local map bits.
    s += static_cast<char>(colourMapBits(frame.localMap) | (frame.interlaced ? 0x40 : 0));
    s += frame.localMap;
    s += gifImageData(frame.interlaced ? interlaced(frame) : frame.indices);
  }
  // ';' is the GIF trailer.
  return s + ";";
}
