#include "ofPictureRows.h"

#include <algorithm>
#include <cmath>
#include <cstring>

void ofShrunkSize(int width, int height, int maxSide, int& outWidth, int& outHeight) {
  outWidth = width;
  outHeight = height;
  if (maxSide <= 0 || std::max(width, height) <= maxSide) return;
  double scale = static_cast<double>(maxSide) / std::max(width, height);
  outWidth = width >= height ? maxSide : std::max(1, static_cast<int>(std::lround(width * scale)));
  outHeight = width >= height ? std::max(1, static_cast<int>(std::lround(height * scale))) : maxSide;
}

bool ofPictureRows::begin(int w, int h, int c, int outW, int outH, int turn, bool scatteredRows) {
  if (w < 1 || h < 1 || (c != 3 && c != 4) || outW < 1 || outH < 1 || outW > w || outH > h) return false;
  width = w;
  height = h;
  channels = c;
  outWidth = outW;
  outHeight = outH;
  orientation = turn >= 1 && turn <= 8 ? turn : 1;
  added = 0;
  nextOutRow = 0;
  shrinking = outW != w || outH != h;
  scattered = scatteredRows;
  pixels.clear();
  grid.clear();
  if (!shrinking) return true;

  // Output column j covers source columns [j sx, (j + 1) sx); each source column counts
  // with the part of it that lies inside, so the shares of a column add up to 1.
  double sx = static_cast<double>(w) / outW;
  columnFirst.assign(outW, 0);
  columnCount.assign(outW, 0);
  columnWeightStart.assign(outW, 0);
  columnWeights.clear();
  for (int j = 0; j < outW; j++) {
    double left = j * sx;
    double right = j + 1 == outW ? w : (j + 1) * sx;
    int first = static_cast<int>(std::floor(left));
    int last = std::min(w - 1, static_cast<int>(std::ceil(right)) - 1);
    columnFirst[j] = first;
    columnCount[j] = last - first + 1;
    columnWeightStart[j] = columnWeights.size();
    for (int i = first; i <= last; i++) {
      double share = std::min<double>(i + 1, right) - std::max<double>(i, left);
      columnWeights.push_back(static_cast<float>(std::max(0.0, share) / sx));
    }
  }
  sy = static_cast<double>(h) / outH;
  sums = c == 4 ? 7 : 3;
  current.assign(static_cast<size_t>(outW) * sums, 0.0f);
  filtered.assign(static_cast<size_t>(outW) * sums, 0.0f);
  outRow.assign(static_cast<size_t>(outW) * c, 0);
  return true;
}

// Made with the first row: a header alone, however large the size it claims, costs nothing.
void ofPictureRows::allocateOutput() {
  bool swapped = orientation >= 5;
  pixels.allocate(swapped ? outHeight : outWidth, swapped ? outWidth : outHeight,
                  channels == 4 ? OF_IMAGE_COLOR_ALPHA : OF_IMAGE_COLOR);
  if (scattered && shrinking) grid.assign(static_cast<size_t>(outWidth) * outHeight * sums, 0.0f);
}

// Sums are kept in locals, not in the sum row, as this runs for every pixel of a picture.
void ofPictureRows::sumPixels(const unsigned char* p, const float* weights, int weightStep, int count,
                              float* to) const {
  if (channels == 3) {
    float r = 0, g = 0, b = 0;
    for (int k = 0; k < count; k++, p += 3) {
      const float w = weights[k * weightStep];
      r += w * p[0];
      g += w * p[1];
      b += w * p[2];
    }
    to[0] += r;
    to[1] += g;
    to[2] += b;
    return;
  }
  float r = 0, g = 0, b = 0, a = 0, pr = 0, pg = 0, pb = 0;
  for (int k = 0; k < count; k++, p += 4) {
    const float w = weights[k * weightStep], wa = w * p[3];
    r += wa * p[0];
    g += wa * p[1];
    b += wa * p[2];
    a += wa;
    pr += w * p[0];
    pg += w * p[1];
    pb += w * p[2];
  }
  to[0] += r;
  to[1] += g;
  to[2] += b;
  to[3] += a;
  to[4] += pr;
  to[5] += pg;
  to[6] += pb;
}

void ofPictureRows::addPixels(int y, int firstX, int stepX, const unsigned char* values, int count) {
  if (!scattered || channels == 0 || y < 0 || y >= height || firstX < 0 || stepX < 1) return;
  if (added++ == 0) allocateOutput();
  count = std::min(count, (width - 1 - firstX) / stepX + 1);
  if (!shrinking) {
    for (int k = 0; k < count; k++, values += channels) {
      std::memcpy(pixels.getPixels() + uprightIndex(firstX + k * stepX, y), values, channels);
    }
    return;
  }
  // Source row y covers [y, y + 1); output row r covers [r sy, (r + 1) sy), and as sy is at
  // least 1 the source row reaches into two output rows at most.
  filterAcross(values, firstX, stepX, count);
  const int r = static_cast<int>(static_cast<long long>(y) * outHeight / height);
  const double end = static_cast<double>(static_cast<long long>(r + 1) * height) / outHeight;
  const double inFirst = std::min(1.0, end - y);
  const float rowShare[2] = {static_cast<float>(inFirst / sy), static_cast<float>((1.0 - inFirst) / sy)};
  const size_t rowSums = static_cast<size_t>(outWidth) * sums;
  for (int i = 0; i < 2 && r + i < outHeight && rowShare[i] > 0.0f; i++) {
    float* to = &grid[static_cast<size_t>(r + i) * rowSums];
    for (size_t n = 0; n < rowSums; n++) to[n] += rowShare[i] * filtered[n];
  }
}

// Across: each output column from the pixels of the row that it covers, every pixel of a
// whole row, or every stepX-th from firstX of an interlaced pass's row. With alpha the colour
// is weighted by alpha, so that fully transparent pixels lend no colour to their neighbours.
void ofPictureRows::filterAcross(const unsigned char* values, int firstX, int stepX, int count) {
  for (int j = 0; j < outWidth; j++) {
    float* f = &filtered[static_cast<size_t>(j) * sums];
    std::fill(f, f + sums, 0.0f);
    const int first = columnFirst[j], last = first + columnCount[j] - 1;
    const int kFirst = first <= firstX ? 0 : (first - firstX + stepX - 1) / stepX;
    const int kLast = last < firstX ? -1 : std::min(count - 1, (last - firstX) / stepX);
    if (kFirst > kLast) continue;
    const int x = firstX + kFirst * stepX;
    sumPixels(values + static_cast<size_t>(kFirst) * channels, &columnWeights[columnWeightStart[j] + (x - first)], stepX,
              kLast - kFirst + 1, f);
  }
}

void ofPictureRows::add(const unsigned char* row) {
  if (scattered || added >= height || channels == 0) return;
  if (added == 0) allocateOutput();
  int y = added++;
  if (!shrinking) {
    writeUpright(row, y);
    return;
  }

  filterAcross(row, 0, 1, width);

  // Down: source row y covers [y, y + 1) and output row r covers [r sy, (r + 1) sy); as
  // sy is at least 1, a source row reaches into two output rows at most.
  auto accumulate = [this](double share) {
    float s = static_cast<float>(share / sy);
    for (size_t i = 0; i < current.size(); i++) current[i] += s * filtered[i];
  };
  double top = y, bottom = y + 1.0;
  double end = static_cast<double>(static_cast<long long>(nextOutRow + 1) * height) / outHeight;
  if (bottom <= end + 1e-9) {
    accumulate(bottom - top);
    if (bottom >= end - 1e-9) {
      emit(current.data(), nextOutRow++);
      std::fill(current.begin(), current.end(), 0.0f);
    }
  } else {
    accumulate(end - top);
    emit(current.data(), nextOutRow++);
    std::fill(current.begin(), current.end(), 0.0f);
    accumulate(bottom - end);
  }
}

void ofPictureRows::emit(const float* values, int r) {
  if (r >= outHeight) return;
  auto byte = [](float v) { return static_cast<unsigned char>(std::clamp(std::lround(v), 0L, 255L)); };
  for (int j = 0; j < outWidth; j++) {
    const float* s = values + static_cast<size_t>(j) * sums;
    unsigned char* o = &outRow[static_cast<size_t>(j) * channels];
    if (channels == 3) {
      o[0] = byte(s[0]);
      o[1] = byte(s[1]);
      o[2] = byte(s[2]);
    } else if (s[3] > 1e-3f) {
      o[0] = byte(s[0] / s[3]);
      o[1] = byte(s[1] / s[3]);
      o[2] = byte(s[2] / s[3]);
      o[3] = byte(s[3]);
    } else {
      o[0] = byte(s[4]);
      o[1] = byte(s[5]);
      o[2] = byte(s[6]);
      o[3] = 0;
    }
  }
  writeUpright(outRow.data(), r);
}

// Exif orientation n says how the stored picture lies: stored (x, y) of a W × H picture
// lands at upright (u, v) as below.
std::ptrdiff_t ofPictureRows::uprightIndex(int x, int y) const {
  const int W = outWidth, H = outHeight;
  const int uprightWidth = orientation >= 5 ? H : W;
  int u = x, v = y;
  switch (orientation) {
    case 2: u = W - 1 - x; break;
    case 3: u = W - 1 - x; v = H - 1 - y; break;
    case 4: v = H - 1 - y; break;
    case 5: u = y; v = x; break;
    case 6: u = H - 1 - y; v = x; break;
    case 7: u = H - 1 - y; v = W - 1 - x; break;
    case 8: u = y; v = W - 1 - x; break;
    default: break;
  }
  return (static_cast<std::ptrdiff_t>(v) * uprightWidth + u) * channels;
}

void ofPictureRows::writeUpright(const unsigned char* row, int y) {
  const int W = outWidth;
  unsigned char* out = pixels.getPixels();
  if (orientation == 1) {
    std::memcpy(out + uprightIndex(0, y), row, static_cast<size_t>(W) * channels);
    return;
  }
  std::ptrdiff_t index = uprightIndex(0, y);
  std::ptrdiff_t step = W > 1 ? uprightIndex(1, y) - index : 0;
  for (int x = 0; x < W; x++, index += step, row += channels) std::memcpy(out + index, row, channels);
}

void ofPictureRows::finish(ofPixels& out) {
  if (scattered && shrinking && added > 0) {
    for (int r = 0; r < outHeight; r++) emit(&grid[static_cast<size_t>(r) * outWidth * sums], r);
  }
  if (!scattered && added > 0 && added < height) {
    std::vector<unsigned char> blank(static_cast<size_t>(width) * channels, 0);
    while (added < height) add(blank.data());
  }
  out = std::move(pixels);
  pixels.clear();
  current = filtered = grid = std::vector<float>();
  outRow = std::vector<unsigned char>();
}
