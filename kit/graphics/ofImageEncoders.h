#pragma once
// The two formats pictures are mostly saved in, written straight from the kit's pixels:
// PNG with zlib, deflated in strips on several threads, and JPEG with libjpeg.
#include <vector>

#include "ofPixels.h"

// A PNG file of the pixels (grey, RGB or RGBA, 8 bits a channel, 72 dpi) into file.
// The same pixels always give the same bytes, whatever the number of cores.
// False when memory runs out (zlib's or the writer's own), with every thread it started joined.
bool ofEncodePng(const ofPixels& pixels, std::vector<unsigned char>& file);

// A baseline JPEG file of the pixels at quality 1 to 100 (colour subsampled 2 × 2, 72 dpi)
// into file; an alpha channel is left out. False when libjpeg fails.
bool ofEncodeJpeg(const ofPixels& pixels, int quality, std::vector<unsigned char>& file);
