#include "ofImageEncoders.h"

// libjpeg's header needs the standard types declared first.
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#include "ofLog.h"

namespace {
// Each strip of rows is deflated on its own, so that the cores share the work; strips of a
// fixed height keep the file the same on any machine. A new strip forgets what the one
// before held, which costs a few bytes for each.
constexpr int kStripRows = 64;
// Level 5 with the Sub filter: less than half the time of zlib's default level 6, in files
// about an eighth larger.
constexpr int kDeflateLevel = 5;
// 72 dots per inch, in dots per metre.
constexpr uint32_t kDotsPerMetre = 2835;

void putBigEndian(std::vector<unsigned char>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(value >> shift));
}

void putChunk(std::vector<unsigned char>& out, const char* type, const std::vector<unsigned char>& data) {
  putBigEndian(out, static_cast<uint32_t>(data.size()));
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
  // zlib takes a null buffer, as an empty vector may give, for a request of the initial value.
  if (!data.empty()) crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
  putBigEndian(out, static_cast<uint32_t>(crc));
}

struct Strip {
  int firstRow = 0;
  int endRow = 0;
  bool last = false;
  std::vector<unsigned char> deflated;
  uLong adler = 1;
  uLong length = 0;
  bool ok = false;
};

// A raw deflate stream, ended however its user leaves, also by a failed allocation.
struct Deflater {
  z_stream z{};
  bool started = deflateInit2(&z, kDeflateLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
  Deflater() = default;
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;
  ~Deflater() {
    if (started) deflateEnd(&z);
  }
};

// The strip's rows, each as the Sub filter's byte 1 and every byte less the same channel of
// the pixel to its left, as a raw deflate that ends on a byte boundary; the last strip ends
// the stream.
void deflateStrip(const ofPixels& pixels, Strip& strip) {
  const int channels = pixels.getNumChannels();
  const size_t stride = static_cast<size_t>(pixels.getWidth()) * channels;
  Deflater deflater;
  if (!deflater.started) return;
  z_stream& z = deflater.z;
  strip.length = static_cast<uLong>((stride + 1) * (strip.endRow - strip.firstRow));
  strip.deflated.resize(deflateBound(&z, strip.length) + 64);
  z.next_out = strip.deflated.data();
  z.avail_out = static_cast<uInt>(strip.deflated.size());
  std::vector<unsigned char> filtered(stride + 1);
  filtered[0] = 1;
  bool ok = true;
  for (int y = strip.firstRow; y < strip.endRow && ok; ++y) {
    const unsigned char* row = pixels.getPixels() + stride * y;
    std::copy(row, row + channels, filtered.begin() + 1);
    for (size_t i = channels; i < stride; ++i) filtered[i + 1] = static_cast<unsigned char>(row[i] - row[i - channels]);
    strip.adler = adler32(strip.adler, filtered.data(), static_cast<uInt>(filtered.size()));
    z.next_in = filtered.data();
    z.avail_in = static_cast<uInt>(filtered.size());
    const bool end = y + 1 == strip.endRow;
    const int flush = !end ? Z_NO_FLUSH : strip.last ? Z_FINISH : Z_SYNC_FLUSH;
    // Runs until the row is taken in and, at the end, until the strip is flushed whole.
    for (;;) {
      if (z.avail_out == 0) {
        size_t used = strip.deflated.size();
        strip.deflated.resize(used * 2);
        z.next_out = strip.deflated.data() + used;
        z.avail_out = static_cast<uInt>(strip.deflated.size() - used);
      }
      int status = deflate(&z, flush);
      if (status == Z_STREAM_ERROR) {
        ok = false;
        break;
      }
      if (status == Z_STREAM_END) break;
      if (flush != Z_FINISH && z.avail_in == 0 && z.avail_out > 0) break;
    }
  }
  strip.deflated.resize(z.total_out);
  strip.ok = ok;
}

// Runs work for every strip on as many threads as there are cores (the caller's among them).
// When work throws, the strips not yet begun are left and, once every thread is joined, the
// first exception is thrown again on the caller's thread.
template <class Work> void onEveryCore(std::vector<Strip>& strips, Work work) {
  std::atomic<size_t> next{0};
  std::mutex failedMutex;
  std::exception_ptr failed;
  auto worker = [&] {
    for (size_t i = next++; i < strips.size(); i = next++) {
      try {
        work(strips[i]);
      } catch (...) {
        std::lock_guard<std::mutex> lock(failedMutex);
        if (!failed) failed = std::current_exception();
        next = strips.size();
      }
    }
  };
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const size_t threads = std::min(cores, strips.size());
  std::vector<std::thread> helpers;
  helpers.reserve(threads);
  for (size_t i = 1; i < threads; ++i) {
    try {
      helpers.emplace_back(worker);
    } catch (const std::exception&) {
      break;  // no more threads to be had (resources, memory): the threads there are do the rest
    }
  }
  worker();
  for (std::thread& helper : helpers) helper.join();
  if (failed) std::rethrow_exception(failed);
}

// What a JPEG compression needs beyond libjpeg's own state. The error manager comes first,
// so that libjpeg's pointer to it is a pointer to the job.
struct JpegJob {
  jpeg_error_mgr errors{};
  std::jmp_buf failed;
  char message[JMSG_LENGTH_MAX] = {};
  const ofPixels* pixels = nullptr;
  int quality = 100;
  std::vector<JSAMPROW> rows;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
};

void jpegFailed(j_common_ptr info) {
  JpegJob* job = reinterpret_cast<JpegJob*>(info->err);
  info->err->format_message(info, job->message);
  std::longjmp(job->failed, 1);
}

// Kept apart from its caller, where every object it fills lives: after a failure's longjmp
// nothing in this frame is read, and nothing here needs destroying.
bool compressJpeg(JpegJob& job, jpeg_compress_struct& info) {
  if (setjmp(job.failed)) return false;
  const ofPixels& pixels = *job.pixels;
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &job.buffer, &job.size);
  info.image_width = static_cast<JDIMENSION>(pixels.getWidth());
  info.image_height = static_cast<JDIMENSION>(pixels.getHeight());
  const int channels = pixels.getNumChannels();
  info.input_components = channels;
  info.in_color_space = channels == 4 ? JCS_EXT_RGBA : channels == 3 ? JCS_RGB : JCS_GRAYSCALE;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, job.quality, TRUE);
  info.density_unit = 1;
  info.X_density = 72;
  info.Y_density = 72;
  jpeg_start_compress(&info, TRUE);
  const size_t stride = static_cast<size_t>(pixels.getWidth()) * channels;
  job.rows.resize(pixels.getHeight());
  for (size_t y = 0; y < job.rows.size(); ++y) job.rows[y] = const_cast<JSAMPROW>(pixels.getPixels() + stride * y);
  while (info.next_scanline < info.image_height) {
    jpeg_write_scanlines(&info, job.rows.data() + info.next_scanline, info.image_height - info.next_scanline);
  }
  jpeg_finish_compress(&info);
  return true;
}

// The PNG file; throws std::bad_alloc when memory runs out.
bool encodePng(const ofPixels& pixels, std::vector<unsigned char>& file) {
  const int width = pixels.getWidth(), height = pixels.getHeight(), channels = pixels.getNumChannels();
  std::vector<Strip> strips;
  for (int first = 0; first < height; first += kStripRows) {
    Strip strip;
    strip.firstRow = first;
    strip.endRow = std::min(height, first + kStripRows);
    strip.last = strip.endRow == height;
    strips.push_back(std::move(strip));
  }
  onEveryCore(strips, [&pixels](Strip& strip) { deflateStrip(pixels, strip); });
  if (!std::all_of(strips.begin(), strips.end(), [](const Strip& s) { return s.ok; })) return false;

  file.clear();
  const unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  file.insert(file.end(), signature, signature + sizeof signature);
  std::vector<unsigned char> header;
  putBigEndian(header, static_cast<uint32_t>(width));
  putBigEndian(header, static_cast<uint32_t>(height));
  const unsigned char colourType = channels == 4 ? 6 : channels == 3 ? 2 : 0;
  header.insert(header.end(), {8, colourType, 0, 0, 0});
  putChunk(file, "IHDR", header);
  std::vector<unsigned char> density;
  putBigEndian(density, kDotsPerMetre);
  putBigEndian(density, kDotsPerMetre);
  density.push_back(1);
  putChunk(file, "pHYs", density);

  // One zlib stream over all strips: its header, the strips in order, the checksum of all
  // filtered rows. FLEVEL 1 says a fast level was used.
  std::vector<unsigned char> data = {0x78, 0x5e};
  uLong adler = adler32(0, nullptr, 0);
  for (Strip& strip : strips) {
    data.insert(data.end(), strip.deflated.begin(), strip.deflated.end());
    std::vector<unsigned char>().swap(strip.deflated);
    adler = adler32_combine(adler, strip.adler, static_cast<z_off_t>(strip.length));
  }
  putBigEndian(data, static_cast<uint32_t>(adler));
  putChunk(file, "IDAT", data);
  putChunk(file, "IEND", {});
  return true;
}
}  // namespace

bool ofEncodePng(const ofPixels& pixels, std::vector<unsigned char>& file) {
  if (!pixels.isAllocated()) return false;
  try {
    return encodePng(pixels, file);
  } catch (const std::bad_alloc&) {
    file.clear();
    return false;
  }
}

bool ofEncodeJpeg(const ofPixels& pixels, int quality, std::vector<unsigned char>& file) {
  if (!pixels.isAllocated()) return false;
  JpegJob job;
  job.pixels = &pixels;
  job.quality = quality;
  jpeg_compress_struct info{};
  info.err = jpeg_std_error(&job.errors);
  job.errors.error_exit = jpegFailed;
  bool done = compressJpeg(job, info);
  if (done) file.assign(job.buffer, job.buffer + job.size);
  jpeg_destroy_compress(&info);
  std::free(job.buffer);
  if (!done) ofLogWarning("ofImage") << "JPEG: " << job.message;
  return done;
}
