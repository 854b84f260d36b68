/*
 * Holds an 8-bit picture as one byte vector plus its width, height and channel count. allocate
 * sets all four together, taking the channel count from the image type. setFromPixels goes through
 * allocate first, so a bad size or type leaves nothing to copy into. An empty vector is the one
 * sign of having no pixels: isAllocated and getPixels test it, and clear empties it along with the
 * sizes.
 */
#include "ofPixels.h"

#include <cstring>

#include "ofLog.h"

namespace {
// Returns 0 for an unknown type, which makes allocate clear the pixels.
int channelsOf(ofImageType type) {
  switch (type) {
    case OF_IMAGE_GRAYSCALE: return 1;
    case OF_IMAGE_COLOR: return 3;
    case OF_IMAGE_COLOR_ALPHA: return 4;
    default: return 0;
  }
}
}  // namespace

void ofPixels_<unsigned char>::allocate(int w, int h, ofImageType type) {
  int c = channelsOf(type);
  if (c == 0) {
    ofLogError("ofPixels") << "allocate(): unknown image type " << static_cast<int>(type);
  }
  // Any failure clears, so width, height and channels are all nonzero exactly when data is
  // non-empty.
  if (w <= 0 || h <= 0 || c == 0) {
    clear();
    return;
  }
  width = w;
  height = h;
  channels = c;
  // The size is multiplied in size_t: 40000 × 40000 × 4 is 6.4e9 bytes, which would overflow int.
  data.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * static_cast<size_t>(c), 0);
}

void ofPixels_<unsigned char>::setFromPixels(const unsigned char* source, int w, int h, ofImageType type) {
  allocate(w, h, type);
  // source must hold at least width × height × channels bytes.
  if (source && isAllocated()) std::memcpy(data.data(), source, data.size());
}

void ofPixels_<unsigned char>::clear() {
  // Swapping with an empty temporary also gives back the vector's capacity, which clear() on the
  // vector alone would keep.
  std::vector<unsigned char>().swap(data);
  width = 0;
  height = 0;
  channels = 0;
}

bool ofPixels_<unsigned char>::isAllocated() const { return !data.empty(); }

unsigned char* ofPixels_<unsigned char>::getPixels() { return data.empty() ? nullptr : data.data(); }

const unsigned char* ofPixels_<unsigned char>::getPixels() const { return data.empty() ? nullptr : data.data(); }

int ofPixels_<unsigned char>::getWidth() const { return width; }

int ofPixels_<unsigned char>::getHeight() const { return height; }

int ofPixels_<unsigned char>::getNumChannels() const { return channels; }

// The reverse of channelsOf, so a cleared buffer (0 channels) reports OF_IMAGE_UNDEFINED.
ofImageType ofPixels_<unsigned char>::getImageType() const {
  switch (channels) {
    case 1: return OF_IMAGE_GRAYSCALE;
    case 3: return OF_IMAGE_COLOR;
    case 4: return OF_IMAGE_COLOR_ALPHA;
    default: return OF_IMAGE_UNDEFINED;
  }
}
