#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ofPictureReader.h"
#include "ofPictureRows.h"

namespace {
unsigned le16(const unsigned char* p) { return p[0] | static_cast<unsigned>(p[1]) << 8; }

// TGA has no signature: only a header whose every field holds one of its few allowed values
// counts as one.
bool recognises(const unsigned char* h, size_t size) {
  if (size < kPictureStartBytes) return false;
  unsigned mapType = h[1], type = h[2];
  unsigned mapLength = le16(h + 5), mapEntryBits = h[7];
  unsigned width = le16(h + 12), height = le16(h + 14), depth = h[16], descriptor = h[17];
  if (mapType > 1 || (descriptor & 0xC0) != 0 || width == 0 || height == 0) return false;
  bool mapValid = mapEntryBits == 15 || mapEntryBits == 16 || mapEntryBits == 24 || mapEntryBits == 32;
  if (mapType == 1 && (!mapValid || mapLength == 0)) return false;
  switch (type & ~8u) {
    case 1: return mapType == 1 && (depth == 8 || depth == 16);
    case 2: return depth == 15 || depth == 16 || depth == 24 || depth == 32;
    case 3: return depth == 8 || depth == 16;
    default: return false;
  }
}

enum TgaKind { mapped = 1, trueColour = 2, grey = 3 };

struct TgaHeader {
  unsigned idLength, mapType, type;
  unsigned mapFirst, mapLength, mapEntryBits;
  unsigned width, height, depth, descriptor;

  explicit TgaHeader(const unsigned char* h)
      : idLength(h[0]), mapType(h[1]), type(h[2]), mapFirst(le16(h + 3)), mapLength(le16(h + 5)),
        mapEntryBits(h[7]), width(le16(h + 12)), height(le16(h + 14)), depth(h[16]), descriptor(h[17]) {}
  TgaKind kind() const { return static_cast<TgaKind>(type & 7); }
  bool packed() const { return (type & 8) != 0; }
  unsigned pixelBytes() const { return (depth + 7) / 8; }
  unsigned long long mapBytes() const {
    return mapType == 1 ? static_cast<unsigned long long>(mapLength) * ((mapEntryBits + 7) / 8) : 0;
  }
  int channels() const {
    unsigned bits = kind() == mapped ? mapEntryBits : depth;
    return bits == 32 || (kind() == grey && bits == 16) ? 4 : 3;
  }
  // Bit 5 set stores the top row first, bit 4 set each row right to left.
  int orientation() const {
    bool bottomFirst = (descriptor & 0x20) == 0, rightToLeft = (descriptor & 0x10) != 0;
    if (bottomFirst) return rightToLeft ? 3 : 4;
    return rightToLeft ? 2 : 1;
  }
};

// The fewest bytes a genuine file of this header holds: a run-length packet covers at most
// 128 pixels with one header byte and one pixel.
unsigned long long leastTgaBytes(const TgaHeader& h) {
  unsigned long long pixels = static_cast<unsigned long long>(h.width) * h.height;
  unsigned long long data = h.packed() ? (pixels + 127) / 128 * (1 + h.pixelBytes()) : pixels * h.pixelBytes();
  return 18 + h.idLength + h.mapBytes() + data;
}

// The file through a buffer of its own; a read that the file cannot fill fails.
class TgaInput {
public:
  explicit TgaInput(std::FILE* f) : file(f), buffer(1 << 16) {}
  bool take(unsigned char* to, size_t n) {
    while (n > 0) {
      if (at == end && !fill()) return false;
      size_t part = std::min(n, end - at);
      if (to) {
        std::memcpy(to, buffer.data() + at, part);
        to += part;
      }
      at += part;
      n -= part;
    }
    return true;
  }
  bool skip(size_t n) { return take(nullptr, n); }

private:
  bool fill() {
    at = 0;
    end = std::fread(buffer.data(), 1, buffer.size(), file);
    return end > 0;
  }
  std::FILE* file;
  std::vector<unsigned char> buffer;
  size_t at = 0, end = 0;
};

// 15- and 16-bit colour is 5-5-5 (the top bit is no alpha), scaled as FreeImage scales it.
void colourOf(const unsigned char* p, unsigned bits, unsigned char* to) {
  if (bits <= 16) {
    unsigned v = le16(p);
    to[0] = static_cast<unsigned char>((v >> 10 & 31) * 255 / 31);
    to[1] = static_cast<unsigned char>((v >> 5 & 31) * 255 / 31);
    to[2] = static_cast<unsigned char>((v & 31) * 255 / 31);
    return;
  }
  to[0] = p[2];
  to[1] = p[1];
  to[2] = p[0];
  if (bits == 32) to[3] = p[3];
}

// Everything one decode holds besides its output: the map, the packet being read (which may
// go on past the row it began in) and one row's stored bytes.
struct TgaJob {
  TgaJob(TgaInput& in, const TgaHeader& h)
      : input(in), header(h), channels(h.channels()), stored(static_cast<size_t>(h.width) * h.pixelBytes()) {}
  TgaInput& input;
  TgaHeader header;
  int channels;
  std::vector<unsigned char> map;  // mapLength entries of channels bytes
  std::vector<unsigned char> stored;
  unsigned packetLeft = 0;
  bool packetIsRun = false;
  unsigned char runPixel[4] = {};
  bool badIndex = false;
};

// Reads the colour map of a colour-mapped picture, and skips any other's.
bool readMap(TgaJob& job) {
  const TgaHeader& h = job.header;
  if (h.kind() != mapped) return job.input.skip(h.mapBytes());
  std::vector<unsigned char> entries(h.mapBytes());
  if (!job.input.take(entries.data(), entries.size())) return false;
  job.map.resize(static_cast<size_t>(h.mapLength) * job.channels);
  const unsigned entryBytes = (h.mapEntryBits + 7) / 8;
  for (unsigned i = 0; i < h.mapLength; i++) {
    colourOf(entries.data() + i * entryBytes, h.mapEntryBits, job.map.data() + i * job.channels);
  }
  return true;
}

// count stored pixels into RGB or RGBA. An index outside the map gives (transparent) black.
void convert(TgaJob& job, const unsigned char* p, unsigned count, unsigned char* to) {
  const TgaHeader& h = job.header;
  const unsigned bytes = h.pixelBytes();
  for (unsigned i = 0; i < count; i++, p += bytes, to += job.channels) {
    switch (h.kind()) {
      case mapped: {
        unsigned index = bytes == 1 ? p[0] : le16(p);
        if (index >= h.mapFirst && index - h.mapFirst < h.mapLength) {
          std::memcpy(to, job.map.data() + static_cast<size_t>(index - h.mapFirst) * job.channels, job.channels);
        } else {
          std::memset(to, 0, job.channels);
          job.badIndex = true;
        }
        break;
      }
      case trueColour:
        colourOf(p, h.depth, to);
        break;
      case grey:
        to[0] = to[1] = to[2] = p[0];
        if (bytes == 2) to[3] = p[1];
        break;
    }
  }
}

bool readRawRow(TgaJob& job, unsigned char* row) {
  if (!job.input.take(job.stored.data(), job.stored.size())) return false;
  convert(job, job.stored.data(), job.header.width, row);
  return true;
}

bool startPacket(TgaJob& job) {
  unsigned char head = 0;
  if (!job.input.take(&head, 1)) return false;
  job.packetLeft = (head & 0x7F) + 1u;
  job.packetIsRun = (head & 0x80) != 0;
  return !job.packetIsRun || job.input.take(job.runPixel, job.header.pixelBytes());
}

// Fills the row from packets; one that runs past the row's end goes on in the next.
bool readPackedRow(TgaJob& job, unsigned char* row) {
  const unsigned width = job.header.width;
  const size_t channels = job.channels;
  for (unsigned x = 0; x < width;) {
    if (job.packetLeft == 0 && !startPacket(job)) return false;
    unsigned n = std::min(job.packetLeft, width - x);
    unsigned char* to = row + x * channels;
    if (job.packetIsRun) {
      convert(job, job.runPixel, 1, to);
      for (unsigned i = 1; i < n; i++) std::memcpy(to + i * channels, to, channels);
    } else {
      if (!job.input.take(job.stored.data(), static_cast<size_t>(n) * job.header.pixelBytes())) return false;
      convert(job, job.stored.data(), n, to);
    }
    x += n;
    job.packetLeft -= n;
  }
  return true;
}

// Decodes the rows one at a time in stored order; false when the data ends early.
bool readRows(TgaJob& job, ofPictureRows& rows) {
  std::vector<unsigned char> row(static_cast<size_t>(job.header.width) * job.channels);
  for (unsigned y = 0; y < job.header.height; y++) {
    if (!(job.header.packed() ? readPackedRow(job, row.data()) : readRawRow(job, row.data()))) return false;
    rows.add(row.data());
  }
  // Pixels of a packet that runs past the last row have no place in the picture.
  return job.packetLeft == 0;
}

ofDecodedPicture read(const std::string& file, unsigned long long fileSize, int maxSide, ofPixels& out) {
  ofDecodedPicture result;
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return result;
  TgaInput input(f);
  unsigned char start[18];
  if (!input.take(start, sizeof start) || !recognises(start, sizeof start)) {
    std::fclose(f);
    return result;
  }
  const TgaHeader header(start);
  result.refusal = ofPictureRefusal(header.width, header.height, leastTgaBytes(header), fileSize);
  if (!result.refusal.empty()) {
    std::fclose(f);
    return result;
  }
  TgaJob job(input, header);
  ofPictureRows rows;
  int w = static_cast<int>(header.width), h = static_cast<int>(header.height);
  int outW = 0, outH = 0;
  ofShrunkSize(w, h, maxSide, outW, outH);
  if (input.skip(header.idLength) && readMap(job) &&
      rows.begin(w, h, job.channels, outW, outH, header.orientation())) {
    bool whole = readRows(job, rows) && !job.badIndex;
    if (rows.rowsAdded() > 0) result.outcome = whole ? ofDecodeOutcome::whole : ofDecodeOutcome::cutShort;
  }
  std::fclose(f);
  result.sourceWidth = w;
  result.sourceHeight = h;
  if (result.outcome != ofDecodeOutcome::failed) rows.finish(out);
  return result;
}
}  // namespace

extern const ofPictureReader ofTgaReader = {recognises, read};
