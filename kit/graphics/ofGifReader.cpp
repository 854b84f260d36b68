#include <FreeImage.h>

#include <cstring>
#include <vector>

#include "ofPictureReader.h"
#include "ofPictureRows.h"

namespace {
bool recognises(const unsigned char* start, size_t size) {
  return size >= 6 && (std::memcmp(start, "GIF87a", 6) == 0 || std::memcmp(start, "GIF89a", 6) == 0);
}

ofDecodedPicture read(const std::string& file, unsigned long long, int maxSide, ofPixels& out) {
  const FREE_IMAGE_FORMAT fif = FIF_GIF;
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

extern const ofPictureReader ofGifReader = {recognises, read};
