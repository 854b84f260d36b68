#pragma once
// What a picture file's first bytes tell before any pixel is decoded: whether it is one of
// the formats the kit reads (PNG, JPEG, GIF, TGA, told from the content, never from the
// name), the largest size its header claims, and the fewest bytes a file holding that many
// pixels can have.
#include <string>

enum class ofPictureFormat { unknown, png, jpeg, gif, tga };

struct ofPictureHeader {
  ofPictureFormat format = ofPictureFormat::unknown;
  // 0 × 0 when the header holds no size (the decoder then refuses the file).
  unsigned long long width = 0;
  unsigned long long height = 0;
  // A file shorter than this cannot hold the pixels its header claims.
  unsigned long long leastBytes = 0;
};

ofPictureHeader ofReadPictureHeader(const std::string& file);
