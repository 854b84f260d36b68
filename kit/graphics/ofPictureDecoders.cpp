#include "ofPictureDecoders.h"

#include <FreeImage.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>
#include <jerror.h>

#include "ofPictureRows.h"

int ofExifOrientation(const unsigned char* data, size_t size) {
  if (size < 14 || std::memcmp(data, "Exif\0\0", 6) != 0) return 1;
  const unsigned char* tiff = data + 6;
  size_t n = size - 6;
  bool little = tiff[0] == 'I' && tiff[1] == 'I';
  if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) return 1;
  auto u16 = [&](size_t at) -> unsigned {
    return little ? tiff[at] | tiff[at + 1] << 8 : tiff[at] << 8 | tiff[at + 1];
  };
  auto u32 = [&](size_t at) -> size_t {
    return little ? u16(at) | static_cast<size_t>(u16(at + 2)) << 16 : static_cast<size_t>(u16(at)) << 16 | u16(at + 2);
  };
  if (u16(2) != 42) return 1;
  size_t ifd = u32(4);
  if (ifd > n || n - ifd < 2) return 1;
  unsigned entries = u16(ifd);
  for (unsigned i = 0; i < entries; i++) {
    size_t entry = ifd + 2 + 12 * static_cast<size_t>(i);
    if (entry + 12 > n) break;
    // Tag 0x0112 is the orientation, a SHORT held in the entry itself.
    if (u16(entry) == 0x0112) {
      unsigned value = u16(entry + 2) == 3 ? u16(entry + 8) : 1;
      return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
    }
  }
  return 1;
}

namespace {

// --- JPEG -------------------------------------------------------------------------------
// libjpeg reports errors by calling back; ours jump back to the decode and print nothing.

struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

void jpegErrorExit(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
void jpegOutput(j_common_ptr) {}

// Reads the file in chunks. At its end it hands the decoder an end-of-image marker and
// notes how far decoding had come, so that a cut file can be told from a whole one.
struct JpegSource {
  jpeg_source_mgr manager;
  std::FILE* file = nullptr;
  JOCTET buffer[1 << 16];
  bool ended = false;
  JDIMENSION rowsAtEnd = 0;
  int scanAtEnd = 0;
};

void noteEnd(j_decompress_ptr info) {
  JpegSource* source = reinterpret_cast<JpegSource*>(info->src);
  if (source->ended) return;
  source->ended = true;
  source->rowsAtEnd = info->output_scanline;
  source->scanAtEnd = info->input_scan_number;
}

// A marker in the middle of the image data (a file cut and closed, or a forged header
// followed by a real end) ends the picture just as the end of the file does.
void jpegMessage(j_common_ptr info, int level) {
  if (level < 0 && info->err->msg_code == JWRN_HIT_MARKER && info->is_decompressor) {
    noteEnd(reinterpret_cast<j_decompress_ptr>(info));
  }
}

void jpegInit(j_decompress_ptr) {}
void jpegTerm(j_decompress_ptr) {}

boolean jpegFill(j_decompress_ptr info) {
  JpegSource* source = reinterpret_cast<JpegSource*>(info->src);
  size_t n = std::fread(source->buffer, 1, sizeof source->buffer, source->file);
  if (n == 0) {
    noteEnd(info);
    source->buffer[0] = 0xFF;
    source->buffer[1] = JPEG_EOI;
    n = 2;
  }
  source->manager.next_input_byte = source->buffer;
  source->manager.bytes_in_buffer = n;
  return TRUE;
}

void jpegSkip(j_decompress_ptr info, long count) {
  jpeg_source_mgr* manager = info->src;
  while (count > static_cast<long>(manager->bytes_in_buffer)) {
    count -= static_cast<long>(manager->bytes_in_buffer);
    jpegFill(info);
  }
  manager->next_input_byte += count;
  manager->bytes_in_buffer -= static_cast<size_t>(count);
}

// Everything the decode touches lives here, outside the function that holds the jump
// point, so that nothing with a destructor is skipped when libjpeg jumps back.
struct JpegJob {
  jpeg_decompress_struct info;
  JpegError error;
  JpegSource source;
  ofPictureRows* rows = nullptr;
  int maxSide = 0;
  int sourceWidth = 0, sourceHeight = 0;
  bool begun = false;
  bool multiScan = false;
};

// Adobe's CMYK JPEGs store the inks inverted: full ink is 0.
void cmykToRgb(const JSAMPLE* cmyk, JSAMPLE* rgb, JDIMENSION width) {
  for (JDIMENSION x = 0; x < width; x++, cmyk += 4, rgb += 3) {
    unsigned k = cmyk[3];
    for (int i = 0; i < 3; i++) rgb[i] = static_cast<JSAMPLE>((cmyk[i] * k + 127) / 255);
  }
}

bool runJpeg(JpegJob* job) {
  jpeg_decompress_struct* info = &job->info;
  if (setjmp(job->error.jump)) return false;
  jpeg_save_markers(info, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(info, TRUE);
  int orientation = 1;
  for (jpeg_saved_marker_ptr m = info->marker_list; m; m = m->next) {
    if (m->marker == JPEG_APP0 + 1) orientation = ofExifOrientation(m->data, m->data_length);
    if (orientation != 1) break;
  }
  int w = static_cast<int>(info->image_width), h = static_cast<int>(info->image_height);
  job->sourceWidth = orientation >= 5 ? h : w;
  job->sourceHeight = orientation >= 5 ? w : h;
  int outW = 0, outH = 0;
  ofShrunkSize(w, h, job->maxSide, outW, outH);

  // The smallest of libjpeg's scales m/8 that still gives at least the size wanted; the
  // area filter then takes it the rest of the way.
  unsigned scale = 8;
  for (unsigned m = 1; m < 8 && (outW < w || outH < h); m++) {
    if ((w * m + 7) / 8 >= static_cast<unsigned>(outW) && (h * m + 7) / 8 >= static_cast<unsigned>(outH)) {
      scale = m;
      break;
    }
  }
  info->scale_num = scale;
  info->scale_denom = 8;
  bool shrinking = outW < w || outH < h;
  // At full size the settings FreeImage decodes with, so that the bundled pictures stay
  // pixel for pixel what they were; a shrunk picture takes the finer ones.
  info->dct_method = shrinking ? JDCT_ISLOW : JDCT_IFAST;
  info->do_fancy_upsampling = shrinking ? TRUE : FALSE;
  bool cmyk = info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK;
  info->out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  job->multiScan = jpeg_has_multiple_scans(info);

  jpeg_start_decompress(info);
  JDIMENSION width = info->output_width;
  JSAMPARRAY decoded = (*info->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE,
                                                   width * static_cast<JDIMENSION>(info->output_components), 1);
  JSAMPARRAY rgb = cmyk ? (*info->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE, width * 3, 1)
                        : decoded;
  if (!job->rows->begin(static_cast<int>(width), static_cast<int>(info->output_height), 3, outW, outH,
                        orientation)) {
    return false;
  }
  job->begun = true;
  while (info->output_scanline < info->output_height) {
    jpeg_read_scanlines(info, decoded, 1);
    // Rows past the end of a cut file hold no picture: they stay blank.
    const JpegSource& source = job->source;
    if (source.ended && !job->multiScan && info->output_scanline > source.rowsAtEnd) return true;
    if (cmyk) cmykToRgb(decoded[0], rgb[0], width);
    job->rows->add(rgb[0]);
  }
  jpeg_finish_decompress(info);
  return true;
}

ofDecodedPicture decodeJpeg(const std::string& file, int maxSide, ofPixels& out) {
  ofDecodedPicture result;
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return result;
  ofPictureRows rows;
  JpegJob* job = new JpegJob();
  job->rows = &rows;
  job->maxSide = maxSide;
  job->info.err = jpeg_std_error(&job->error.manager);
  job->error.manager.error_exit = jpegErrorExit;
  job->error.manager.emit_message = jpegMessage;
  job->error.manager.output_message = jpegOutput;
  jpeg_create_decompress(&job->info);
  job->source.file = f;
  job->source.manager.init_source = jpegInit;
  job->source.manager.fill_input_buffer = jpegFill;
  job->source.manager.skip_input_data = jpegSkip;
  job->source.manager.resync_to_restart = jpeg_resync_to_restart;
  job->source.manager.term_source = jpegTerm;
  job->info.src = &job->source.manager;

  bool finished = runJpeg(job);
  const JpegSource& source = job->source;
  if (!job->begun) {
    result.outcome = ofDecodeOutcome::failed;
  } else if (!finished) {
    result.outcome = rows.rowsAdded() > 0 && !job->multiScan ? ofDecodeOutcome::cutShort : ofDecodeOutcome::failed;
  } else if (!source.ended || (!job->multiScan && source.rowsAtEnd >= job->info.output_height)) {
    // Whole, or only the end marker missing.
    result.outcome = ofDecodeOutcome::whole;
  } else {
    // A file of several scans holds a coarse picture once its first scan is complete.
    bool some = job->multiScan ? source.scanAtEnd >= 2 : source.rowsAtEnd > 0;
    result.outcome = some ? ofDecodeOutcome::cutShort : ofDecodeOutcome::failed;
  }
  result.sourceWidth = job->sourceWidth;
  result.sourceHeight = job->sourceHeight;
  jpeg_destroy_decompress(&job->info);
  delete job;
  std::fclose(f);
  if (result.outcome != ofDecodeOutcome::failed) rows.finish(out);
  return result;
}

// --- PNG --------------------------------------------------------------------------------

void pngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void pngWarning(png_structp, png_const_charp) {}

struct PngJob {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ofPictureRows* rows = nullptr;
  int maxSide = 0;
  int sourceWidth = 0, sourceHeight = 0;
  bool begun = false;
  bool interlaced = false;
  unsigned char* buffer = nullptr;
};

bool runPng(PngJob* job) {
  png_structp png = job->png;
  png_infop info = job->info;
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  int depth = png_get_bit_depth(png, info);
  int colour = png_get_color_type(png, info);
  bool alpha = (colour & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
  // Palettes and grey of fewer bits become 8-bit channels, transparency an alpha channel;
  // 16-bit channels keep their high byte, as FreeImage's conversion did; no gamma.
  png_set_expand(png);
  if (depth == 16) png_set_strip_16(png);
  if (!(colour & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
  int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  int channels = png_get_channels(png, info);
  if (channels != (alpha ? 4 : 3) || png_get_rowbytes(png, info) != static_cast<size_t>(w) * channels) return false;
  job->sourceWidth = static_cast<int>(w);
  job->sourceHeight = static_cast<int>(h);
  int outW = 0, outH = 0;
  ofShrunkSize(static_cast<int>(w), static_cast<int>(h), job->maxSide, outW, outH);
  if (!job->rows->begin(static_cast<int>(w), static_cast<int>(h), channels, outW, outH, 1)) return false;
  job->begun = true;

  size_t stride = static_cast<size_t>(w) * channels;
  job->interlaced = passes > 1;
  // Interlaced rows fill in over seven passes, so they need the whole picture at once.
  job->buffer = static_cast<unsigned char*>(std::malloc(job->interlaced ? stride * h : stride));
  if (!job->buffer) return false;
  for (int pass = 0; pass < passes; pass++) {
    for (png_uint_32 y = 0; y < h; y++) {
      unsigned char* row = job->interlaced ? job->buffer + stride * y : job->buffer;
      png_read_row(png, row, nullptr);
      if (!job->interlaced) job->rows->add(row);
    }
  }
  if (job->interlaced) {
    for (png_uint_32 y = 0; y < h; y++) job->rows->add(job->buffer + stride * y);
  }
  return true;
}

ofDecodedPicture decodePng(const std::string& file, int maxSide, ofPixels& out) {
  ofDecodedPicture result;
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return result;
  ofPictureRows rows;
  PngJob job;
  job.rows = &rows;
  job.maxSide = maxSide;
  job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
  if (job.png) job.info = png_create_info_struct(job.png);
  bool finished = false;
  if (job.info) {
    png_init_io(job.png, f);
    // Image data is read 4 KB at a time, so a cut file keeps the rows up to its last 4 KB.
    png_set_compression_buffer_size(job.png, 4096);
    finished = runPng(&job);
  }
  if (finished) {
    result.outcome = ofDecodeOutcome::whole;
  } else if (job.begun && !job.interlaced && rows.rowsAdded() > 0) {
    result.outcome = ofDecodeOutcome::cutShort;
  }
  result.sourceWidth = job.sourceWidth;
  result.sourceHeight = job.sourceHeight;
  png_destroy_read_struct(&job.png, job.info ? &job.info : nullptr, nullptr);
  std::free(job.buffer);
  std::fclose(f);
  if (result.outcome != ofDecodeOutcome::failed) rows.finish(out);
  return result;
}

// --- GIF and TGA, through FreeImage ------------------------------------------------------
// FreeImage holds the whole bitmap; its rows are converted one at a time, so no second
// full copy is made.

ofDecodedPicture decodeWithFreeImage(FREE_IMAGE_FORMAT fif, const std::string& file, int maxSide, ofPixels& out) {
  ofDecodedPicture result;
  FIBITMAP* dib = FreeImage_Load(fif, file.c_str(), 0);
  if (!dib) return result;
  unsigned bpp = FreeImage_GetBPP(dib);
  int w = static_cast<int>(FreeImage_GetWidth(dib)), h = static_cast<int>(FreeImage_GetHeight(dib));
  bool known = FreeImage_GetImageType(dib) == FIT_BITMAP &&
               (bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32);
  bool alpha = FreeImage_IsTransparent(dib) || FreeImage_GetColorType(dib) == FIC_RGBALPHA;
  int channels = alpha ? 4 : 3;
  int outW = 0, outH = 0;
  ofShrunkSize(w, h, maxSide, outW, outH);
  ofPictureRows rows;
  if (!known || !rows.begin(w, h, channels, outW, outH, 1)) {
    FreeImage_Unload(dib);
    return result;
  }
  RGBQUAD* palette = FreeImage_GetPalette(dib);
  BYTE* transparency = FreeImage_GetTransparencyTable(dib);
  unsigned transparent = alpha && transparency ? FreeImage_GetTransparencyCount(dib) : 0;
  bool is565 = bpp == 16 && FreeImage_GetRedMask(dib) == FI16_565_RED_MASK;
  std::vector<unsigned char> row(static_cast<size_t>(w) * channels), wide(static_cast<size_t>(w) * 3);
  for (int y = 0; y < h; y++) {
    BYTE* src = FreeImage_GetScanLine(dib, h - 1 - y);
    if (bpp == 16) {
      if (is565) {
        FreeImage_ConvertLine16To24_565(wide.data(), src, w);
      } else {
        FreeImage_ConvertLine16To24_555(wide.data(), src, w);
      }
      src = wide.data();
    }
    unsigned char* dst = row.data();
    for (int x = 0; x < w; x++, dst += channels) {
      if (bpp <= 8) {
        unsigned index = bpp == 8 ? src[x] : bpp == 4 ? (src[x >> 1] >> (x & 1 ? 0 : 4)) & 15 : (src[x >> 3] >> (7 - (x & 7))) & 1;
        const RGBQUAD& c = palette[index];
        dst[0] = c.rgbRed;
        dst[1] = c.rgbGreen;
        dst[2] = c.rgbBlue;
        if (alpha) dst[3] = index < transparent ? transparency[index] : 255;
        continue;
      }
      const BYTE* p = src + static_cast<size_t>(x) * (bpp == 32 ? 4 : 3);
      dst[0] = p[FI_RGBA_RED];
      dst[1] = p[FI_RGBA_GREEN];
      dst[2] = p[FI_RGBA_BLUE];
      if (alpha) dst[3] = bpp == 32 ? p[FI_RGBA_ALPHA] : 255;
    }
    rows.add(row.data());
  }
  FreeImage_Unload(dib);
  result.outcome = ofDecodeOutcome::whole;
  result.sourceWidth = w;
  result.sourceHeight = h;
  rows.finish(out);
  return result;
}
}  // namespace

ofDecodedPicture ofDecodePicture(ofPictureFormat format, const std::string& file, int maxSide, ofPixels& out) {
  switch (format) {
    case ofPictureFormat::jpeg: return decodeJpeg(file, maxSide, out);
    case ofPictureFormat::png: return decodePng(file, maxSide, out);
    case ofPictureFormat::gif: return decodeWithFreeImage(FIF_GIF, file, maxSide, out);
    case ofPictureFormat::tga: return decodeWithFreeImage(FIF_TARGA, file, maxSide, out);
    default: return ofDecodedPicture();
  }
}
