#pragma once
// A picture file in memory. Pictures are read by the kit's readers (ofPictureReaders.h);
// every picture read ends as 8-bit RGB, or RGBA when it has transparency, rows top first. Its texture is made when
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

  // path is taken under the data root. Reads PNG, JPEG, GIF and TGA, told from the file's
  // content whatever its name; a JPEG is turned upright by its Exif orientation. On failure
  // logs "Couldn't load image from " + path and leaves the image empty (0 × 0): any other
  // content, a file too short for the pixels its header claims, and a header that claims
  // more than 32768 pixels a side or 100 million in all are refused so before any pixel is
  // decoded, and the line says why. A file that ends early or holds pixels that make no
  // sense keeps what decoded, with one warning line.
  bool loadImage(const std::string& path);
  // The same, with a picture whose longer side passes maxSide shrunk to it (an area filter;
  // a JPEG decodes at a reduced scale first), without ever holding it at full size.
  // sourceWidth and sourceHeight get the upright picture's own size (0 × 0 on failure).
  bool loadImage(const std::string& path, int maxSide, int& sourceWidth, int& sourceHeight);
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
