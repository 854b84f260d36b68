#include "ofPictureReaders.h"

extern const ofPictureReader ofPngReader, ofJpegReader, ofGifReader, ofTgaReader;

namespace {
// TGA has no signature, only a header of checked fields: it is tried last.
const ofPictureReader* const readers[] = {&ofPngReader, &ofJpegReader, &ofGifReader, &ofTgaReader};
}  // namespace

const ofPictureReader* ofFindPictureReader(const unsigned char* start, size_t size) {
  for (const ofPictureReader* reader : readers) {
    if (reader->recognises(start, size)) return reader;
  }
  return nullptr;
}
