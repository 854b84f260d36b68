#include "ofPictureHeader.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace {
using u64 = unsigned long long;

unsigned be16(const unsigned char* p) { return static_cast<unsigned>(p[0]) << 8 | p[1]; }
unsigned le16(const unsigned char* p) { return p[0] | static_cast<unsigned>(p[1]) << 8; }
u64 be32(const unsigned char* p) { return static_cast<u64>(be16(p)) << 16 | be16(p + 2); }

bool readBytes(std::istream& in, unsigned char* to, size_t n) {
  return static_cast<bool>(in.read(reinterpret_cast<char*>(to), static_cast<std::streamsize>(n)));
}

// Deflate stores at most 258 bytes in the two bits of one match: no PNG's image data packs
// tighter than 1032 to 1.
void readPng(std::istream& in, ofPictureHeader& header) {
  unsigned char ihdr[25];
  if (!readBytes(in, ihdr, sizeof ihdr) || be32(ihdr) != 13 || std::memcmp(ihdr + 4, "IHDR", 4) != 0) return;
  header.width = be32(ihdr + 8);
  header.height = be32(ihdr + 12);
  unsigned depth = ihdr[16];
  unsigned samples = 0;
  switch (ihdr[17]) {
    case 0: case 3: samples = 1; break;
    case 2: samples = 3; break;
    case 4: samples = 2; break;
    case 6: samples = 4; break;
    default: break;
  }
  u64 rowBytes = (header.width * samples * depth + 7) / 8;
  header.leastBytes = 8 + sizeof ihdr + 12 + header.height * (1 + rowBytes) / 1032;
}

// Marker segments up to the first frame header, which holds the size.
void readJpeg(std::istream& in, ofPictureHeader& header) {
  for (;;) {
    int byte = in.get();
    while (byte != EOF && byte != 0xFF) byte = in.get();
    while (byte == 0xFF) byte = in.get();
    if (byte == EOF || byte == 0xD9 || byte == 0xDA) return;
    if (byte == 0x01 || (byte >= 0xD0 && byte <= 0xD8)) continue;  // markers without a segment
    unsigned char length[2];
    if (!readBytes(in, length, 2) || be16(length) < 2) return;
    bool frame = byte >= 0xC0 && byte <= 0xCF && byte != 0xC4 && byte != 0xC8 && byte != 0xCC;
    if (frame) {
      unsigned char sof[5];
      if (!readBytes(in, sof, sizeof sof)) return;
      header.height = be16(sof + 1);
      header.width = be16(sof + 3);
      return;
    }
    in.ignore(be16(length) - 2);
  }
}

// The larger of the logical screen and the first frame. LZW codes reach 12 bits and stand
// for 4096 pixels at most, so a frame's data is at least its pixels / 4096 bytes.
void readGif(std::istream& in, ofPictureHeader& header) {
  header.leastBytes = 13;  // the signature and the logical screen
  unsigned char screen[7];
  if (!readBytes(in, screen, sizeof screen)) return;
  header.width = le16(screen);
  header.height = le16(screen + 2);
  u64 read = 13;
  if (screen[4] & 0x80) {
    unsigned table = 3u << ((screen[4] & 7) + 1);
    in.ignore(table);
    read += table;
  }
  int block = in.get();
  while (block == 0x21) {
    in.get();
    for (int n = in.get(); n > 0 && n != EOF; n = in.get()) in.ignore(n);
    block = in.get();
  }
  unsigned char frame[9];
  if (block != 0x2C || !readBytes(in, frame, sizeof frame)) {
    header.leastBytes = read;
    return;
  }
  u64 frameWidth = le16(frame + 4), frameHeight = le16(frame + 6);
  header.width = std::max(header.width, frameWidth);
  header.height = std::max(header.height, frameHeight);
  header.leastBytes = read + 10 + frameWidth * frameHeight / 4096;
}

// TGA has no signature: only a header whose every field holds one of its few allowed values
// counts as one. Run-length packets hold 128 pixels at most.
bool readTga(const unsigned char* h, ofPictureHeader& header) {
  unsigned idLength = h[0], mapType = h[1], type = h[2];
  unsigned mapLength = le16(h + 5), mapEntryBits = h[7];
  unsigned width = le16(h + 12), height = le16(h + 14), depth = h[16], descriptor = h[17];
  if (mapType > 1 || (descriptor & 0xC0) != 0 || width == 0 || height == 0) return false;
  bool mapValid = mapEntryBits == 15 || mapEntryBits == 16 || mapEntryBits == 24 || mapEntryBits == 32;
  if (mapType == 1 && (!mapValid || mapLength == 0)) return false;
  switch (type & ~8u) {
    case 1:
      if (mapType != 1 || (depth != 8 && depth != 16)) return false;
      break;
    case 2:
      if (depth != 15 && depth != 16 && depth != 24 && depth != 32) return false;
      break;
    case 3:
      if (depth != 8 && depth != 16) return false;
      break;
    default: return false;
  }
  header.format = ofPictureFormat::tga;
  header.width = width;
  header.height = height;
  u64 pixelBytes = (depth + 7) / 8;
  u64 pixels = static_cast<u64>(width) * height;
  u64 data = type & 8 ? (pixels + 127) / 128 * (1 + pixelBytes) : pixels * pixelBytes;
  header.leastBytes = 18 + idLength + (mapType ? mapLength * ((mapEntryBits + 7) / 8) : 0) + data;
  return true;
}
}  // namespace

ofPictureHeader ofReadPictureHeader(const std::string& file) {
  ofPictureHeader header;
  std::ifstream in(file, std::ios::binary);
  unsigned char start[18] = {};
  in.read(reinterpret_cast<char*>(start), sizeof start);
  size_t got = static_cast<size_t>(in.gcount());
  in.clear();
  if (got >= 8 && std::memcmp(start, "\x89PNG\r\n\x1a\n", 8) == 0) {
    header.format = ofPictureFormat::png;
    in.seekg(8);
    readPng(in, header);
  } else if (got >= 3 && start[0] == 0xFF && start[1] == 0xD8 && start[2] == 0xFF) {
    header.format = ofPictureFormat::jpeg;
    in.seekg(2);
    readJpeg(in, header);
  } else if (got >= 6 && (std::memcmp(start, "GIF87a", 6) == 0 || std::memcmp(start, "GIF89a", 6) == 0)) {
    header.format = ofPictureFormat::gif;
    in.seekg(6);
    readGif(in, header);
  } else if (got == sizeof start) {
    readTga(start, header);
  }
  return header;
}
