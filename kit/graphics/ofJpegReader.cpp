#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>

// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>
#include <jerror.h>

#include "ofPictureReader.h"
#include "ofPictureRows.h"

namespace {

// The Exif orientation (1 to 8) in the body of an APP1 segment; 1 when there is none.
int exifOrientation(const unsigned char* data, size_t size) {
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



// libjpeg reports errors by calling back; ours jump back to the decode and print nothing.

struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// Every scan of a progressive file is a pass over the whole picture, done while
// jpeg_start_decompress holds the main thread, and a file may hold any number of them.
// Genuine files have about ten. The bounds keep the slowest file the reader starts on (the
// largest the memory budget allows) near two seconds: an arithmetic-coded pass costs about
// fifteen times a Huffman-coded one.
constexpr int kMaxScans = 100;
constexpr int kMaxArithmeticScans = 12;

struct JpegProgress {
  jpeg_progress_mgr manager;
  int maxScans = kMaxScans;
  bool tooManyScans = false;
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
  JpegProgress progress;
  unsigned long long fileSize = 0;
  std::string refusal;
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

void jpegProgress(j_common_ptr common) {
  JpegProgress* progress = reinterpret_cast<JpegProgress*>(common->progress);
  if (reinterpret_cast<j_decompress_ptr>(common)->input_scan_number > progress->maxScans) {
    progress->tooManyScans = true;
    std::longjmp(reinterpret_cast<JpegError*>(common->err)->jump, 1);
  }
}

// The fewest bytes of entropy-coded data that can cover every block: in a sequential scan
// each block takes a DC and an end-of-block code of at least a bit each; a progressive
// file's first DC scans take at least a bit a block. Arithmetic coding can pack a plain
// picture into almost nothing, so it gives no bound (its memory is still bounded).
unsigned long long leastJpegBytes(const jpeg_decompress_struct& info) {
  if (info.arith_code) return 0;
  unsigned long long blocks = 0;
  for (int c = 0; c < info.num_components; c++) {
    blocks += static_cast<unsigned long long>(info.comp_info[c].width_in_blocks) * info.comp_info[c].height_in_blocks;
  }
  return blocks * (info.progressive_mode ? 1 : 2) / 8;
}

bool runJpeg(JpegJob* job) {
  jpeg_decompress_struct* info = &job->info;
  if (setjmp(job->error.jump)) return false;
  jpeg_save_markers(info, JPEG_APP0 + 1, 0xFFFF);
  // The size is the one of the frame libjpeg itself will decode, whatever came before it.
  if (jpeg_read_header(info, TRUE) != JPEG_HEADER_OK) return false;
  job->refusal = ofPictureRefusal(info->image_width, info->image_height, leastJpegBytes(*info), job->fileSize);
  if (!job->refusal.empty()) return false;
  job->progress.maxScans = info->arith_code ? kMaxArithmeticScans : kMaxScans;
  int orientation = 1;
  for (jpeg_saved_marker_ptr m = info->marker_list; m; m = m->next) {
    if (m->marker == JPEG_APP0 + 1) orientation = exifOrientation(m->data, m->data_length);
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

bool recognises(const unsigned char* start, size_t size) {
  return size >= 3 && start[0] == 0xFF && start[1] == 0xD8 && start[2] == 0xFF;
}

ofDecodedPicture read(const std::string& file, unsigned long long fileSize, int maxSide, ofPixels& out) {
  ofDecodedPicture result;
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return result;
  ofPictureRows rows;
  JpegJob* job = new JpegJob();
  job->rows = &rows;
  job->maxSide = maxSide;
  job->fileSize = fileSize;
  job->info.err = jpeg_std_error(&job->error.manager);
  job->error.manager.error_exit = jpegErrorExit;
  job->error.manager.emit_message = jpegMessage;
  job->error.manager.output_message = jpegOutput;
  jpeg_create_decompress(&job->info);
  // A file of several scans is held whole as coefficients while it decodes; one that needs
  // more than the budget makes libjpeg ask for a backing store, which it does not have.
  job->info.mem->max_memory_to_use = static_cast<long>(kPictureMemoryBudget);
  job->progress.manager.progress_monitor = jpegProgress;
  job->info.progress = &job->progress.manager;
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
  if (job->progress.tooManyScans) {
    result.refusal = "it has more than " + std::to_string(job->progress.maxScans) + " scans";
  } else if (job->error.manager.msg_code == JERR_NO_BACKING_STORE) {
    result.refusal = "decoding it would take more than " + std::to_string(kPictureMemoryBudget >> 20) + " MB";
  } else {
    result.refusal = job->refusal;
  }
  jpeg_destroy_decompress(&job->info);
  delete job;
  std::fclose(f);
  if (result.outcome != ofDecodeOutcome::failed) rows.finish(out);
  return result;
}
}  // namespace

extern const ofPictureReader ofJpegReader = {recognises, read};
