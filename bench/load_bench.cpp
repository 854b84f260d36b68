// Cost of a dropped picture: from the drop to the plate on screen (the stage's dragEvent,
// then one update and one draw ending with glFinish), the memory the plate keeps once it
// stands (resident memory after the drop less before it, the plate's texture included, as
// the software renderer keeps textures in the process), and the extra peak while it loads
// (the highest resident memory from the drop to the plate on screen, less before it).
//
// Pictures made by the benchmark on its first run and kept in the temporary folder: a
// 24-megapixel photo-like JPEG (6000 × 4000), sequential and progressive, a 10000 × 10000
// PNG of 16 bits a channel, a 12 KB interlaced PNG of 10000 × 10000 one-bit pixels, and the
// slowest file the JPEG reader still starts on: a progressive 10000 × 10000 JPEG with as many
// scans as it reads before it refuses the file (no plate comes of it). Each case drops its
// picture 5 times onto the canvas of a stage in the kit's own window (1248 × 702) and
// removes the plate again after each drop.
#include <FreeImage.h>
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "BenchStage.h"
#include "ForgedPictures.h"

namespace {
using namespace bench;

constexpr int kDrops = 5;

// A line of /proc/self/status, in KiB.
long statusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string name;
  long value = 0;
  while (in >> name) {
    if (name == key) {
      in >> value;
      return value;
    }
    in.ignore(1 << 12, '\n');
  }
  return 0;
}

// Resident memory now, with what the allocator holds but no longer uses given back.
long residentKb() {
  malloc_trim(0);
  return statusKb("VmRSS:");
}

// From here on VmHWM counts the peak anew.
bool resetPeak() { return static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5"); }

std::string cachedPicture(const std::string& name) {
  return (std::filesystem::temp_directory_path() / name).string();
}

// A photo-like 6000 × 4000 JPEG: soft gradients under fine pseudo-random grain, so that the
// file has the size of a real photo (several MB).
std::string jpegPicture(bool progressive) {
  std::string path = cachedPicture(progressive ? "lumivane-load-bench-24mp-progressive.jpg" : "lumivane-load-bench-24mp.jpg");
  if (std::filesystem::exists(path)) return path;
  const int w = 6000, h = 4000;
  FIBITMAP* dib = FreeImage_Allocate(w, h, 24);
  unsigned seed = 1;
  for (int y = 0; y < h; ++y) {
    BYTE* row = FreeImage_GetScanLine(dib, h - 1 - y);
    for (int x = 0; x < w; ++x, row += 3) {
      seed = seed * 1103515245u + 12345u;
      int grain = static_cast<int>(seed >> 27) - 16;
      auto clamp = [](int v) { return static_cast<BYTE>(v < 0 ? 0 : v > 255 ? 255 : v); };
      row[FI_RGBA_RED] = clamp(x * 255 / w + grain);
      row[FI_RGBA_GREEN] = clamp(y * 255 / h + grain);
      row[FI_RGBA_BLUE] = clamp(128 + static_cast<int>(100 * std::sin(x * 0.01) * std::cos(y * 0.013)) + grain);
    }
  }
  bool saved = FreeImage_Save(FIF_JPEG, dib, (path + ".part").c_str(),
                              JPEG_QUALITYGOOD | (progressive ? JPEG_PROGRESSIVE : 0));
  FreeImage_Unload(dib);
  if (saved) std::filesystem::rename(path + ".part", path);
  return saved ? path : std::string();
}

// A 10000 × 10000 PNG of 16 bits a channel: smooth ramps.
std::string pngPicture() {
  std::string path = cachedPicture("lumivane-load-bench-100mp-16bit.png");
  if (std::filesystem::exists(path)) return path;
  const int w = 10000, h = 10000;
  FIBITMAP* dib = FreeImage_AllocateT(FIT_RGB16, w, h);
  for (int y = 0; y < h; ++y) {
    FIRGB16* row = reinterpret_cast<FIRGB16*>(FreeImage_GetScanLine(dib, h - 1 - y));
    for (int x = 0; x < w; ++x) {
      row[x].red = static_cast<WORD>(x * 65535LL / (w - 1));
      row[x].green = static_cast<WORD>(y * 65535LL / (h - 1));
      row[x].blue = static_cast<WORD>((x + y) * 65535LL / (w + h - 2));
    }
  }
  bool saved = FreeImage_Save(FIF_PNG, dib, (path + ".part").c_str(), PNG_Z_BEST_SPEED);
  FreeImage_Unload(dib);
  if (saved) std::filesystem::rename(path + ".part", path);
  return saved ? path : std::string();
}

// A file the tests' fixtures make, kept as path.
std::string madePicture(const std::string& name, std::string (*make)()) {
  std::string path = cachedPicture(name);
  if (!std::filesystem::exists(path)) {
    writeBytes(path + ".part", make());
    std::filesystem::rename(path + ".part", path);
  }
  return path;
}

std::string interlacedPicture() {
  return madePicture("lumivane-load-bench-interlaced-1bit.png", [] { return blackBitmapPng(10000, 10000, true); });
}

// libjpeg's own scan script gives 10 scans; the empty ones bring it to the reader's bound.
std::string manyScansPicture() {
  return madePicture("lumivane-load-bench-100-scans.jpg",
                     [] { return withEmptyScans(encodedJpeg(10000, 10000, true, false), 91); });
}

struct Picture {
  const char* name;
  std::string (*path)();
  bool plated;  // whether the drop makes a plate
};

const Picture kPictures[] = {
    {"24-megapixel JPEG (6000 x 4000)", [] { return jpegPicture(false); }, true},
    {"24-megapixel progressive JPEG", [] { return jpegPicture(true); }, true},
    {"10000 x 10000 16-bit PNG", pngPicture, true},
    {"10000 x 10000 interlaced 1-bit PNG", interlacedPicture, true},
    {"10000 x 10000 progressive JPEG of 101 scans (refused)", manyScansPicture, false},
};

void removePlates(testApp& app) {
  for (ImageSet& entry : app.plates) entry.plate.clear();
  app.plates.clear();
}

void BM_Drop(benchmark::State& state) {
  const Picture& which = kPictures[state.range(0)];
  const std::string picture = which.path();
  if (picture.empty()) {
    state.SkipWithError("the picture could not be written");
    return;
  }
  std::string failure;
  testApp* app = startStage(failure);
  if (!app) {
    state.SkipWithError(failure.c_str());
    return;
  }
  for (int i = 0; i < 10; ++i) frame(*app);

  std::vector<double> times, kept, peaks;
  bool plated = true, peakKnown = true;
  for (auto _ : state) {
    frame(*app);
    long before = residentKb();
    peakKnown = resetPeak() && peakKnown;
    ofDragInfo drop;
    drop.files.push_back(picture);
    // Over the canvas, right of the window's centre: the plate stays where it lands.
    drop.position = ofVec2f(kWidth * 0.7f, kHeight * 0.5f);
    Clock::time_point start = Clock::now();
    app->dragEvent(drop);
    frame(*app);
    double ms = millisSince(start);
    long peak = statusKb("VmHWM:");
    plated = app->plates.size() == (which.plated ? 1u : 0u) && plated;
    times.push_back(ms);
    peaks.push_back((peak - before) / 1024.0);
    kept.push_back((residentKb() - before) / 1024.0);
    state.SetIterationTime(ms / 1000.0);
    removePlates(*app);
    frame(*app);
  }
  if (!plated) state.SkipWithError(which.plated ? "a drop made no plate" : "a drop made a plate");

  const double ms = percentile(times, 0.5), keptMb = percentile(kept, 0.5), peakMb = percentile(peaks, 0.5);
  state.counters["drop_to_plate_ms"] = ms;
  state.counters["kept_MiB"] = keptMb;
  state.counters["peak_MiB"] = peakMb;
  std::printf("%s, %d drops: drop to plate on screen median %.0f ms; kept per plate %.1f MiB; extra peak while"
              " loading %s%.1f MiB\n",
              which.name, kDrops, ms, keptMb,
              peakKnown ? "" : "(not measured) ", peakMb);
  std::fflush(stdout);

  stopStage(app);
}
}  // namespace

BENCHMARK(BM_Drop)
    ->ArgNames({"picture"})
    ->DenseRange(0, static_cast<int>(std::size(kPictures)) - 1)
    ->Iterations(kDrops)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
