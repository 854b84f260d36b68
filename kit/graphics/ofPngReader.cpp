#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>

#include "ofPictureReader.h"
#include "ofPictureRows.h"

namespace {

void pngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void pngWarning(png_structp, png_const_charp) {}

// libpng's progressive reader is fed the file a chunk at a time and hands over every row
// as soon as its data is in, so a cut file keeps every row it holds. An interlaced file's
// rows come pass by pass, each holding that pass's pixels only, and go to the rows at their
// places: the picture is never held at full size unless it is shown at full size.
struct PngJob {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ofPictureRows rows;
  int maxSide = 0;
  unsigned long long fileSize = 0;
  std::string refusal;
  png_uint_32 width = 0, height = 0;
  bool begun = false;
  bool interlaced = false;
  unsigned long long pixelsIn = 0;
};

// Deflate stores at most 258 bytes in the two bits of one match: no PNG's image data packs
// tighter than 1032 to 1.
unsigned long long leastPngBytes(png_uint_32 w, png_uint_32 h, int depth, int colour) {
  int samples = colour == PNG_COLOR_TYPE_RGB ? 3 : colour == PNG_COLOR_TYPE_RGB_ALPHA ? 4
                : colour == PNG_COLOR_TYPE_GRAY_ALPHA ? 2 : 1;
  unsigned long long rowBytes = (static_cast<unsigned long long>(w) * samples * depth + 7) / 8;
  return 8 + 25 + 12 + static_cast<unsigned long long>(h) * (1 + rowBytes) / 1032;
}

void onInfo(png_structp png, png_infop info) {
  PngJob* job = static_cast<PngJob*>(png_get_progressive_ptr(png));
  png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  int depth = png_get_bit_depth(png, info);
  int colour = png_get_color_type(png, info);
  job->refusal = ofPictureRefusal(w, h, leastPngBytes(w, h, depth, colour), job->fileSize);
  if (!job->refusal.empty()) png_error(png, "refused");
  bool alpha = (colour & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
  // Palettes and grey of fewer bits become 8-bit channels, transparency an alpha channel;
  // 16-bit channels keep their high byte, as FreeImage's conversion did; no gamma.
  png_set_expand(png);
  if (depth == 16) png_set_strip_16(png);
  if (!(colour & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
  job->interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
  png_read_update_info(png, info);
  int channels = png_get_channels(png, info);
  if (channels != (alpha ? 4 : 3) || png_get_rowbytes(png, info) != static_cast<size_t>(w) * channels) {
    png_error(png, "unexpected layout");
  }
  int outW = 0, outH = 0;
  ofShrunkSize(static_cast<int>(w), static_cast<int>(h), job->maxSide, outW, outH);
  if (!job->rows.begin(static_cast<int>(w), static_cast<int>(h), channels, outW, outH, 1, job->interlaced)) {
    png_error(png, "no size");
  }
  job->width = w;
  job->height = h;
  job->begun = true;
}

void onRow(png_structp png, png_bytep row, png_uint_32 rowNumber, int pass) {
  PngJob* job = static_cast<PngJob*>(png_get_progressive_ptr(png));
  if (!row || rowNumber >= job->height) return;
  if (!job->interlaced) {
    job->rows.add(row);
    job->pixelsIn += job->width;
    return;
  }
  png_uint_32 count = PNG_PASS_COLS(job->width, pass);
  job->rows.addPixels(static_cast<int>(PNG_ROW_FROM_PASS_ROW(rowNumber, pass)), PNG_PASS_START_COL(pass),
                      1 << PNG_PASS_COL_SHIFT(pass), row, static_cast<int>(count));
  job->pixelsIn += count;
}

// Feeds the file to libpng until it has every pixel; false when libpng gave up first.
bool feed(PngJob* job, std::FILE* f) {
  if (setjmp(png_jmpbuf(job->png))) return false;
  png_byte buffer[1 << 16];
  for (;;) {
    size_t n = std::fread(buffer, 1, sizeof buffer, f);
    if (n == 0) return false;
    png_process_data(job->png, job->info, buffer, n);
    const unsigned long long all = static_cast<unsigned long long>(job->width) * job->height;
    // What follows the last row (the end chunk, or anything else) no longer matters.
    if (job->begun && job->pixelsIn == all) return true;
  }
}

bool recognises(const unsigned char* start, size_t size) {
  return size >= 8 && std::memcmp(start, "\x89PNG\r\n\x1a\n", 8) == 0;
}

ofDecodedPicture read(const std::string& file, unsigned long long fileSize, int maxSide, ofPixels& out) {
  ofDecodedPicture result;
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return result;
  PngJob job;
  job.maxSide = maxSide;
  job.fileSize = fileSize;
  job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
  if (job.png) job.info = png_create_info_struct(job.png);
  bool whole = false;
  if (job.info) {
    // A chunk may claim any length, and libpng would hold a text or profile chunk whole.
    png_set_chunk_malloc_max(job.png, 8 << 20);
    png_set_progressive_read_fn(job.png, &job, onInfo, onRow, nullptr);
    whole = feed(&job, f);
  }
  if (whole) {
    result.outcome = ofDecodeOutcome::whole;
  } else if (job.begun && !job.interlaced && job.rows.rowsAdded() > 0) {
    // An interlaced file cut short holds only scattered pixels: it is refused.
    result.outcome = ofDecodeOutcome::cutShort;
  }
  if (job.begun) {
    result.sourceWidth = static_cast<int>(job.width);
    result.sourceHeight = static_cast<int>(job.height);
  }
  result.refusal = job.refusal;
  png_destroy_read_struct(&job.png, job.info ? &job.info : nullptr, nullptr);
  std::fclose(f);
  if (result.outcome != ofDecodeOutcome::failed) job.rows.finish(out);
  return result;
}
}  // namespace

extern const ofPictureReader ofPngReader = {recognises, read};
