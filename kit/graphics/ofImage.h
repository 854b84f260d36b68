#pragma once
// A picture file in memory, read and written with FreeImage. Every picture read ends as
// 8-bit RGB, or RGBA when it has transparency, rows top first. Its texture is made when
// it is first drawn or asked for, so loading and saving need no GL context.
#include <string>

#include "ofBaseHasTexture.h"
#include "ofPixels.h"
#include "ofTexture.h"

enum ofImageQualityType {
  OF_IMAGE_QUALITY_BEST = 0,
  OF_IMAGE_QUALITY_HIGH = 1,
  OF_IMAGE_QUALITY_MEDIUM = 2,
  OF_IMAGE_QUALITY_LOW = 3,
  OF_IMAGE_QUALITY_WORST = 4
};

template <typename PixelType> class ofImage_;

template <> class ofImage_<unsigned char> : public ofBaseHasTexture {
public:
  ofImage_() = default;
  // A copy has the same pixels and a texture of its own.
  ofImage_(const ofImage_& other);
  ofImage_& operator=(const ofImage_& other);

  // path is taken under the data root. On failure logs "Couldn't load image from " + path
  // and leaves the image empty (0 × 0). A picture whose header claims more than 32768
  // pixels a side or 100 million in all is refused so, before any pixel is decoded.
  bool loadImage(const std::string& path);
  // The format is the one of the file already at path, else the one its extension names;
  // PNG and JPEG are written by ofImageEncoders.h, other formats by FreeImage.
  // quality (an ofImageQualityType) matters for JPEG only. A path whose format cannot be
  // told, or a write that fails, logs one line and leaves any file already there as it was;
  // failure, when given, then receives the reason the line gives.
  bool saveImage(const std::string& path, int quality = OF_IMAGE_QUALITY_BEST, std::string* failure = nullptr);

  void setFromPixels(const ofPixels& pixels);
  void resize(int width, int height);
  void clear();

  float getWidth() const;
  float getHeight() const;
  // Null while empty.
  unsigned char* getPixels();
  ofPixels& getPixelsRef();

  // The picture's texture as a quad at x, y of w × h, in the current colour.
  void draw(float x, float y, float w, float h);
  ofTexture& getTextureReference() override;

private:
  ofPixels pixels;
  ofTexture texture;
  bool textureStale = false;
};

typedef ofImage_<unsigned char> ofImage;

// Shuts FreeImage down; the next image read or write starts it again.
void ofCloseFreeImage();
