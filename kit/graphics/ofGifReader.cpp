#include <gif_lib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ofPictureReader.h"
#include "ofPictureRows.h"

namespace {

// giflib reads through this, so that the reader knows how far into the file it is.
struct GifSource {
  std::FILE* file = nullptr;
  unsigned long long bytesRead = 0;
};

int readGif(GifFileType* gif, GifByteType* to, int count) {
  GifSource* source = static_cast<GifSource*>(gif->UserData);
  size_t n = std::fread(to, 1, static_cast<size_t>(count), source->file);
  source->bytesRead += n;
  return static_cast<int>(n);
}

// Reads one extension: a Graphics Control Extension sets transparent to its transparent
// index (NO_TRANSPARENT_COLOR for none), any other is skipped. False when the file breaks
// off inside it.
bool readExtension(GifFileType* gif, int& transparent) {
  int code = 0;
  GifByteType* block = nullptr;
  if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
  if (code == GRAPHICS_EXT_FUNC_CODE && block) {
    GraphicsControlBlock control;
    if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) transparent = control.TransparentColor;
  }
  while (block) {
    if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
  }
  return true;
}

// Moves to the first frame's descriptor, taking the transparent index of the control
// extension that comes before it. False when the file ends or breaks first.
bool findFirstFrame(GifFileType* gif, int& transparent) {
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return false;
    if (type == IMAGE_DESC_RECORD_TYPE) return DGifGetImageDesc(gif) == GIF_OK;
    if (type != EXTENSION_RECORD_TYPE || !readExtension(gif, transparent)) return false;
  }
}

// Why the first frame may not be decoded, or empty. An LZW code has at most 12 bits and
// stands for at most 4096 pixels, so the frame's data takes at least a byte per 4096 pixels
// after what came before it.
std::string frameRefusal(const GifFileType* gif, const GifSource& source, unsigned long long fileSize) {
  const GifImageDesc& frame = gif->Image;
  const unsigned long long w = static_cast<unsigned>(frame.Width), h = static_cast<unsigned>(frame.Height);
  std::string refusal = ofPictureRefusal(w, h, source.bytesRead + w * h / 4096, fileSize);
  if (!refusal.empty()) return refusal;
  if (!frame.ColorMap && !gif->SColorMap) return "it has no colour map";
  return "";
}

// The stored row of the i-th row an interlaced frame of height h hands over: every eighth
// row from 0, every eighth from 4, every fourth from 2, then every second from 1.
int interlacedRow(int i, int h) {
  const int first[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; pass++) {
    const int rows = h > first[pass] ? (h - first[pass] + step[pass] - 1) / step[pass] : 0;
    if (i < rows) return first[pass] + i * step[pass];
    i -= rows;
  }
  return h;
}

struct GifFrame {
  int width = 0, height = 0;
  int channels = 3;
  int transparent = NO_TRANSPARENT_COLOR;
  const ColorMapObject* colours = nullptr;
  bool interlaced = false;
};

// Indices to colours. An index past the colour map is damage: black, transparent with
// alpha. False when the row held any.
bool colourRow(const GifFrame& frame, const GifPixelType* indices, unsigned char* to) {
  const GifColorType black = {0, 0, 0};
  bool sound = true;
  for (int x = 0; x < frame.width; x++, to += frame.channels) {
    const int index = indices[x];
    const bool known = index < frame.colours->ColorCount;
    sound = sound && (known || index == frame.transparent);
    const GifColorType& c = known ? frame.colours->Colors[index] : black;
    to[0] = c.Red;
    to[1] = c.Green;
    to[2] = c.Blue;
    if (frame.channels == 4) to[3] = known && index != frame.transparent ? 255 : 0;
  }
  return sound;
}

// Decodes the frame's rows into rows; the outcome of the decode.
ofDecodeOutcome decodeFrame(GifFileType* gif, const GifFrame& frame, ofPictureRows& rows) {
  std::vector<GifPixelType> indices(static_cast<size_t>(frame.width));
  std::vector<unsigned char> row(static_cast<size_t>(frame.width) * frame.channels);
  bool sound = true;
  for (int i = 0; i < frame.height; i++) {
    if (DGifGetLine(gif, indices.data(), frame.width) == GIF_ERROR) {
      // An interlaced frame cut short holds only scattered rows: it is refused.
      if (frame.interlaced || i == 0) return ofDecodeOutcome::failed;
      return ofDecodeOutcome::cutShort;
    }
    sound = colourRow(frame, indices.data(), row.data()) && sound;
    if (frame.interlaced) {
      rows.addPixels(interlacedRow(i, frame.height), 0, 1, row.data(), frame.width);
    } else {
      rows.add(row.data());
    }
  }
  return sound ? ofDecodeOutcome::whole : ofDecodeOutcome::cutShort;
}

// The picture is the first frame, at its own size; an animation shows its first frame.
ofDecodedPicture readFirstFrame(GifFileType* gif, const GifSource& source, unsigned long long fileSize, int maxSide,
                                ofPixels& out) {
  ofDecodedPicture result;
  // The screen is never allocated, but a claim past the kit's limits is no genuine file.
  result.refusal = ofPictureRefusal(static_cast<unsigned>(gif->SWidth), static_cast<unsigned>(gif->SHeight), 0,
                                    fileSize);
  GifFrame frame;
  if (!result.refusal.empty() || !findFirstFrame(gif, frame.transparent)) return result;
  result.refusal = frameRefusal(gif, source, fileSize);
  if (!result.refusal.empty()) return result;
  frame.width = gif->Image.Width;
  frame.height = gif->Image.Height;
  frame.colours = gif->Image.ColorMap ? gif->Image.ColorMap : gif->SColorMap;
  frame.channels = frame.transparent == NO_TRANSPARENT_COLOR ? 3 : 4;
  frame.interlaced = gif->Image.Interlace;
  int outW = 0, outH = 0;
  ofShrunkSize(frame.width, frame.height, maxSide, outW, outH);
  ofPictureRows rows;
  if (!rows.begin(frame.width, frame.height, frame.channels, outW, outH, 1, frame.interlaced)) return result;
  result.outcome = decodeFrame(gif, frame, rows);
  result.sourceWidth = frame.width;
  result.sourceHeight = frame.height;
  if (result.outcome != ofDecodeOutcome::failed) rows.finish(out);
  return result;
}

bool recognises(const unsigned char* start, size_t size) {
  return size >= 6 && (std::memcmp(start, "GIF87a", 6) == 0 || std::memcmp(start, "GIF89a", 6) == 0);
}

ofDecodedPicture read(const std::string& file, unsigned long long fileSize, int maxSide, ofPixels& out) {
  ofDecodedPicture result;
  GifSource source;
  source.file = std::fopen(file.c_str(), "rb");
  if (!source.file) return result;
  int error = 0;
  GifFileType* gif = DGifOpen(&source, readGif, &error);
  if (gif) {
    result = readFirstFrame(gif, source, fileSize, maxSide, out);
    DGifCloseFile(gif, &error);
  }
  std::fclose(source.file);
  return result;
}
}  // namespace

extern const ofPictureReader ofGifReader = {recognises, read};
