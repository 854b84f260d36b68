#pragma once
// A picture in memory: rows top first, tightly packed, one byte a channel.
#include <vector>

#include "ofConstants.h"

template <typename PixelType> class ofPixels_;

// Only 8-bit pixels exist in the kit.
template <> class ofPixels_<unsigned char> {
public:
  // Grey has one channel, colour three (RGB), colour with alpha four (RGBA). The new
  // pixels are transparent black. A size of 0 (or less) leaves the pixels empty.
  void allocate(int width, int height, ofImageType type);
  // Copies width × height pixels of the given type from data.
  void setFromPixels(const unsigned char* data, int width, int height, ofImageType type);
  void clear();
  bool isAllocated() const;

  // Null while empty.
  unsigned char* getPixels();
  const unsigned char* getPixels() const;
  int getWidth() const;
  int getHeight() const;
  int getNumChannels() const;
  ofImageType getImageType() const;

private:
  std::vector<unsigned char> data;
  int width = 0;
  int height = 0;
  int channels = 0;
};

typedef ofPixels_<unsigned char> ofPixels;
