#pragma once
// One picture format's reader. Each format the kit reads has a file of its own that defines
// its reader (ofPngReader.cpp, ...); ofPictureReaders.cpp lists them, and the first whose
// recognises takes a file's first bytes reads the file. A reader learns the size from the
// header with its own library, asks ofPictureRefusal before it allocates anything that
// size calls for, and hands its rows to ofPictureRows. None writes to the terminal.
#include <cstddef>
#include <string>

#include "ofPixels.h"

enum class ofDecodeOutcome {
  whole,
  cutShort,  // the data ended or broke off early, or held pixels that make no sense: what
             // decoded is kept, the rest is blank
  failed,
};

struct ofDecodedPicture {
  ofDecodeOutcome outcome = ofDecodeOutcome::failed;
  // The upright picture's own size, before any shrinking.
  int sourceWidth = 0;
  int sourceHeight = 0;
  // Why a failed file was refused, when there is more to say than that it could not be read.
  std::string refusal;
};

struct ofPictureReader {
  // True when a file that starts with these bytes (all of the file's first kPictureStartBytes,
  // or the whole file when it is shorter) is this reader's format.
  bool (*recognises)(const unsigned char* start, size_t size);
  // Decodes the file (fileSize bytes) into 8-bit RGB or RGBA out, rows top first, upright,
  // and shrunk with an area filter so that its longer side is at most maxSide (0: full size).
  ofDecodedPicture (*read)(const std::string& file, unsigned long long fileSize, int maxSide, ofPixels& out);
};

constexpr size_t kPictureStartBytes = 18;

// Headers that claim more than this are refused before anything is decoded.
constexpr unsigned long long kPictureMaxSide = 32768;
constexpr unsigned long long kPictureMaxPixels = 100000000;
// The most a reader may hold besides its output while it decodes (a progressive JPEG's
// coefficients, say); a file that needs more is refused.
constexpr unsigned long long kPictureMemoryBudget = 384ull << 20;

// Empty when a picture of width × height may be decoded from a file of fileSize bytes, of
// which a genuine file holding those pixels has at least leastBytes; else the reason it is
// refused, for the log line.
std::string ofPictureRefusal(unsigned long long width, unsigned long long height, unsigned long long leastBytes,
                             unsigned long long fileSize);
