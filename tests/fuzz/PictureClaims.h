#pragma once
// What ofImage::loadImage(path, maxSide, sourceWidth, sourceHeight) claims of its result,
// checked alike by the fuzz target and by the test that replays the corpus.
#include <string>

#include "ofImage.h"
#include "ofPictureRows.h"

// Empty when the result is what loadImage claims, else what is wrong with it. A loaded
// picture has a source within the gate (32768 a side, 100 million pixels) and exactly the
// shrunk size of that source, upright as the source size is; a refused one leaves the
// image empty and both source sizes 0.
inline std::string brokenPictureClaim(bool loaded, ofImage& image, int maxSide, int sourceWidth, int sourceHeight) {
  const int width = static_cast<int>(image.getWidth()), height = static_cast<int>(image.getHeight());
  auto size = [](int w, int h) { return std::to_string(w) + " x " + std::to_string(h); };
  if (!loaded) {
    if (width == 0 && height == 0 && !image.getPixels() && sourceWidth == 0 && sourceHeight == 0) return "";
    return "refused, yet the image is " + size(width, height) + " and the source " + size(sourceWidth, sourceHeight);
  }
  if (sourceWidth < 1 || sourceHeight < 1 || sourceWidth > 32768 || sourceHeight > 32768 ||
      static_cast<long long>(sourceWidth) * sourceHeight > 100000000) {
    return "loaded a source of " + size(sourceWidth, sourceHeight) + ", which the gate refuses";
  }
  int shrunkWidth = 0, shrunkHeight = 0;
  ofShrunkSize(sourceWidth, sourceHeight, maxSide, shrunkWidth, shrunkHeight);
  if (width != shrunkWidth || height != shrunkHeight) {
    return "loaded " + size(width, height) + " from a source of " + size(sourceWidth, sourceHeight) + ", not " +
           size(shrunkWidth, shrunkHeight);
  }
  const int channels = image.getPixelsRef().getNumChannels();
  if (!image.getPixels() || (channels != 3 && channels != 4)) {
    return "loaded " + size(width, height) + " with " + std::to_string(channels) + " channels, not RGB or RGBA";
  }
  return "";
}
