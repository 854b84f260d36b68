#pragma once
// The decoders behind ofImage::loadImage: libjpeg and libpng called directly, so that the
// pixels arrive a row at a time (and a JPEG decodes at a reduced scale when it is to be
// shrunk), and FreeImage for GIF and TGA. None writes to the terminal.
#include <string>

#include "ofPictureHeader.h"
#include "ofPixels.h"

enum class ofDecodeOutcome {
  whole,
  cutShort,  // the data ended or broke off early: the rows that decoded, the rest blank
  failed,
};

struct ofDecodedPicture {
  ofDecodeOutcome outcome = ofDecodeOutcome::failed;
  // The upright picture's own size, before any shrinking.
  int sourceWidth = 0;
  int sourceHeight = 0;
};

// Decodes a file whose content is format into 8-bit RGB or RGBA out, rows top first, turned
// upright by its Exif orientation (JPEG) and shrunk with an area filter so that its longer
// side is at most maxSide (0: full size).
ofDecodedPicture ofDecodePicture(ofPictureFormat format, const std::string& file, int maxSide, ofPixels& out);

// The Exif orientation (1 to 8) in the body of a JPEG APP1 segment; 1 when there is none.
int ofExifOrientation(const unsigned char* data, size_t size);
