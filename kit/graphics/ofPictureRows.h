#pragma once
// Takes a decoded picture row by row, top row first, 8-bit RGB or RGBA, and builds the
// kit's pixels from it as the rows come: shrunk with an area filter when a smaller size is
// asked, and turned upright by an Exif orientation. Neither needs a second full copy of the
// picture, so a decoder that hands on one row at a time never holds the whole of it.
#include <cstddef>
#include <vector>

#include "ofPixels.h"

class ofPictureRows {
public:
  // width × height stored pixels of channels (3 or 4) become outWidth × outHeight (in the
  // stored orientation, no larger than the stored size), then are turned by orientation
  // (1 to 8, as Exif numbers them; 5 to 8 swap width and height). False for sizes that do
  // not fit these rules. Rows that come out of order or a few pixels at a time (interlaced
  // pictures) are scattered: they are given with addPixels, and a shrunk picture is then
  // summed whole at its output size.
  bool begin(int width, int height, int channels, int outWidth, int outHeight, int orientation,
             bool scattered = false);
  // The next stored row, width × channels bytes.
  void add(const unsigned char* row);
  // count pixels of stored row y, at columns firstX, firstX + stepX, ... (scattered only).
  void addPixels(int y, int firstX, int stepX, const unsigned char* values, int count);
  int rowsAdded() const { return added; }
  // The rows not added are taken as transparent black (black without alpha). The pixels
  // move to out; out stays empty when no row was added.
  void finish(ofPixels& out);

private:
  void allocateOutput();
  // Adds count source pixels from p to the sums at to, pixel k weighted by weights[k weightStep].
  void sumPixels(const unsigned char* p, const float* weights, int weightStep, int count, float* to) const;
  void filterAcross(const unsigned char* values, int firstX, int stepX, int count);
  void emit(const float* values, int outRow);
  std::ptrdiff_t uprightIndex(int x, int y) const;
  void writeUpright(const unsigned char* row, int outRow);

  int width = 0, height = 0, channels = 0;
  int outWidth = 0, outHeight = 0;
  int orientation = 1;
  int added = 0;
  bool shrinking = false;
  bool scattered = false;
  ofPixels pixels;

  // Area filter: each output column covers sx source columns, each output row sy rows.
  std::vector<int> columnFirst, columnCount;
  std::vector<float> columnWeights;  // per output column, its source columns' shares
  std::vector<size_t> columnWeightStart;
  double sy = 1;
  int nextOutRow = 0;
  // Sums of the output row being filled; with alpha, colour is
  // summed weighted by alpha, and unweighted for outputs that end fully transparent.
  int sums = 0;  // floats per output pixel in a sum row
  std::vector<float> current, filtered;
  std::vector<unsigned char> outRow;
  // Scattered: the sums of the whole output.
  std::vector<float> grid;
};

// The size a width × height picture takes when its longer side must not pass maxSide (0:
// no limit): the same when it fits, else the aspect kept and rounded, never below 1.
void ofShrunkSize(int width, int height, int maxSide, int& outWidth, int& outHeight);
