#include <FreeImage.h>

#include <cstring>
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

ofDecodedPicture read(const std::string& file, unsigned long long, int maxSide, ofPixels& out) {
  const FREE_IMAGE_FORMAT fif = FIF_TARGA;
  ofDecodedPicture result;
  FIBITMAP* dib = FreeImage_Load(fif, file.c_str(), 0);
  if (!dib) return result;
  unsigned bpp = FreeImage_GetBPP(dib);
  int w = static_cast<int>(FreeImage_GetWidth(dib)), h = static_cast<int>(FreeImage_GetHeight(dib));
  bool known = FreeImage_GetImageType(dib) == FIT_BITMAP &&
               (bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32);
  bool alpha = FreeImage_IsTransparent(dib) || FreeImage_GetColorType(dib) == FIC_RGBALPHA;
  int channels = alpha ? 4 : 3;
  int outW = 0, outH = 0;
  ofShrunkSize(w, h, maxSide, outW, outH);
  ofPictureRows rows;
  if (!known || !rows.begin(w, h, channels, outW, outH, 1)) {
    FreeImage_Unload(dib);
    return result;
  }
  RGBQUAD* palette = FreeImage_GetPalette(dib);
  BYTE* transparency = FreeImage_GetTransparencyTable(dib);
  unsigned transparent = alpha && transparency ? FreeImage_GetTransparencyCount(dib) : 0;
  bool is565 = bpp == 16 && FreeImage_GetRedMask(dib) == FI16_565_RED_MASK;
  std::vector<unsigned char> row(static_cast<size_t>(w) * channels), wide(static_cast<size_t>(w) * 3);
  for (int y = 0; y < h; y++) {
    BYTE* src = FreeImage_GetScanLine(dib, h - 1 - y);
    if (bpp == 16) {
      if (is565) {
        FreeImage_ConvertLine16To24_565(wide.data(), src, w);
      } else {
        FreeImage_ConvertLine16To24_555(wide.data(), src, w);
      }
      src = wide.data();
    }
    unsigned char* dst = row.data();
    for (int x = 0; x < w; x++, dst += channels) {
      if (bpp <= 8) {
        unsigned index = bpp == 8 ? src[x] : bpp == 4 ? (src[x >> 1] >> (x & 1 ? 0 : 4)) & 15 : (src[x >> 3] >> (7 - (x & 7))) & 1;
        const RGBQUAD& c = palette[index];
        dst[0] = c.rgbRed;
        dst[1] = c.rgbGreen;
        dst[2] = c.rgbBlue;
        if (alpha) dst[3] = index < transparent ? transparency[index] : 255;
        continue;
      }
      const BYTE* p = src + static_cast<size_t>(x) * (bpp == 32 ? 4 : 3);
      dst[0] = p[FI_RGBA_RED];
      dst[1] = p[FI_RGBA_GREEN];
      dst[2] = p[FI_RGBA_BLUE];
      if (alpha) dst[3] = bpp == 32 ? p[FI_RGBA_ALPHA] : 255;
    }
    rows.add(row.data());
  }
  FreeImage_Unload(dib);
  result.outcome = ofDecodeOutcome::whole;
  result.sourceWidth = w;
  result.sourceHeight = h;
  rows.finish(out);
  return result;
}
}  // namespace

extern const ofPictureReader ofTgaReader = {recognises, read};
