#pragma once
// Pictures for the tests, written and read with FreeImage directly so that the kit's own
// conversions are checked against the library, not against themselves.
#include <FreeImage.h>

#include <array>
#include <string>

#include "TempDir.h"
#include "ofPixels.h"


// Channels of pixel (x, y) of pixels, row 0 at the top; alpha 255 without an alpha channel.
std::array<int, 4> pixelAt(const ofPixels& pixels, int x, int y);

// A file as FreeImage sees it: its format, bit depth and pixels.
struct RawPicture {
  FREE_IMAGE_FORMAT format = FIF_UNKNOWN;
  unsigned bpp = 0;
  int width = 0;
  int height = 0;
  // RGBA of (x, y), y counted from the top.
  std::array<int, 4> at(int x, int y) const;
  ofPixels rgba;
};
RawPicture readRaw(const std::string& path);

// Saves dib with FreeImage and unloads it.
void writeRaw(FIBITMAP* dib, FREE_IMAGE_FORMAT format, const std::string& path, int flags = 0);

// A 24- or 32-bit FreeImage bitmap whose pixel (x, y), y from the top, is colour(x, y).
template <class Colour> FIBITMAP* makeBitmap(int width, int height, int bpp, Colour colour) {
  FIBITMAP* dib = FreeImage_Allocate(width, height, bpp, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK);
  int c = bpp / 8;
  for (int y = 0; y < height; y++) {
    BYTE* row = FreeImage_GetScanLine(dib, height - 1 - y);
    for (int x = 0; x < width; x++) {
      std::array<int, 4> rgba = colour(x, y);
      row[x * c + FI_RGBA_RED] = static_cast<BYTE>(rgba[0]);
      row[x * c + FI_RGBA_GREEN] = static_cast<BYTE>(rgba[1]);
      row[x * c + FI_RGBA_BLUE] = static_cast<BYTE>(rgba[2]);
      if (c == 4) row[x * c + FI_RGBA_ALPHA] = static_cast<BYTE>(rgba[3]);
    }
  }
  return dib;
}
