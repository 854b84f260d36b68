/*
 * Gives the reason a picture is refused, from its header's claimed size and the file's length, or
 * an empty string when it may be decoded.
 */
#include "ofPictureReader.h"

std::string ofPictureRefusal(unsigned long long width, unsigned long long height, unsigned long long leastBytes,
                             unsigned long long fileSize) {
  const std::string size = std::to_string(width) + " x " + std::to_string(height);
  if (width == 0 || height == 0) return "its header claims " + size + " pixels";
  // The sides are checked first, so the product is at most 2^30 and cannot overflow. For example,
  // 32768 x 32768 passes both side tests but its 1073741824 pixels exceed the limit.
  if (width > kPictureMaxSide || height > kPictureMaxSide || width * height > kPictureMaxPixels) {
    return "its header claims " + size + " pixels, more than " + std::to_string(kPictureMaxSide) + " a side or " +
           std::to_string(kPictureMaxPixels) + " in all";
  }
  if (fileSize < leastBytes) {
    return "its " + std::to_string(fileSize) + " bytes cannot hold the " + size + " pixels its header claims";
  }
  return "";
}
