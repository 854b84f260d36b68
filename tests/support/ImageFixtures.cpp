/*
 * Reads pixels for the tests without going through the kit's conversions. pixelAt indexes ofPixels
 * directly. readRaw loads a file with FreeImage, converts it to 32 bits, and copies it top row
 * first into an RGBA ofPixels. writeRaw saves a FreeImage bitmap and then unloads it.
 */
#include "ImageFixtures.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>


std::array<int, 4> pixelAt(const ofPixels& pixels, int x, int y) {
  int c = pixels.getNumChannels();
  // Rows are taken as tightly packed. With width 4 and 3 channels, (1, 2) starts at byte (2*4 + 1)
  // * 3 = 27.
  const unsigned char* p = pixels.getPixels() + (static_cast<size_t>(y) * pixels.getWidth() + x) * c;
  if (c == 1) return {p[0], p[0], p[0], 255};
  return {p[0], p[1], p[2], c == 4 ? p[3] : 255};
}

std::array<int, 4> RawPicture::at(int x, int y) const { return pixelAt(rgba, x, y); }

RawPicture readRaw(const std::string& path) {
  RawPicture raw;
  raw.format = FreeImage_GetFileType(path.c_str(), 0);
  // An unrecognised or unloadable file gives a RawPicture of width and height 0. A known format
  // that fails to load still keeps its format.
  if (raw.format == FIF_UNKNOWN) return raw;
  FIBITMAP* dib = FreeImage_Load(raw.format, path.c_str(), 0);
  if (!dib) return raw;
  raw.bpp = FreeImage_GetBPP(dib);
  raw.width = static_cast<int>(FreeImage_GetWidth(dib));
  raw.height = static_cast<int>(FreeImage_GetHeight(dib));
  FIBITMAP* rgba = FreeImage_ConvertTo32Bits(dib);
  raw.rgba.allocate(raw.width, raw.height, OF_IMAGE_COLOR_ALPHA);
  for (int y = 0; y < raw.height; y++) {
    // FreeImage stores scan lines bottom first, so top row y is scan line height - 1 - y. The
    // FI_RGBA_* offsets pick channels in the library's own byte order.
    const BYTE* row = FreeImage_GetScanLine(rgba, raw.height - 1 - y);
    unsigned char* out = raw.rgba.getPixels() + static_cast<size_t>(y) * raw.width * 4;
    for (int x = 0; x < raw.width; x++) {
      out[x * 4 + 0] = row[x * 4 + FI_RGBA_RED];
      out[x * 4 + 1] = row[x * 4 + FI_RGBA_GREEN];
      out[x * 4 + 2] = row[x * 4 + FI_RGBA_BLUE];
      out[x * 4 + 3] = row[x * 4 + FI_RGBA_ALPHA];
    }
  }
  FreeImage_Unload(rgba);
  FreeImage_Unload(dib);
  return raw;
}

void writeRaw(FIBITMAP* dib, FREE_IMAGE_FORMAT format, const std::string& path, int flags) {
  if (!FreeImage_Save(format, dib, path.c_str(), flags)) throw std::runtime_error("FreeImage_Save failed: " + path);
  FreeImage_Unload(dib);
}
