#pragma once
// The readers of the formats the kit reads, told from a file's content, never its name.
#include "ofPictureReader.h"

// The reader of the file that starts with these bytes, or null when no reader knows them.
const ofPictureReader* ofFindPictureReader(const unsigned char* start, size_t size);
