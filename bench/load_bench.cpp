// Cost of a dropped picture: from the drop to the plate on screen (the stage's dragEvent,
// then one update and one draw ending with glFinish), the memory the plate keeps once it
// stands (resident memory after the drop less before it, the plate's texture included, as
// the software renderer keeps textures in the process), and the extra peak while it loads
// (the highest resident memory from the drop to the plate on screen, less before it).
//
// Two pictures, made by the benchmark on its first run and kept in the temporary folder: a
// 24-megapixel photo-like JPEG (6000 × 4000) and a 10000 × 10000 PNG of 16 bits a channel.
// Each case drops its picture 5 times onto the canvas of a stage in the kit's own window
// (1248 × 702) and removes the plate again after each drop.
#include <FreeImage.h>
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <fstream>

#include "BenchStage.h"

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
std::string jpegPicture() {
  std::string path = cachedPicture("lumivane-load-bench-24mp.jpg");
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
  bool saved = FreeImage_Save(FIF_JPEG, dib, (path + ".part").c_str(), JPEG_QUALITYGOOD);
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

void removePlates(testApp& app) {
  for (ImageSet& entry : app.plates) entry.plate.clear();
  app.plates.clear();
}

void BM_Drop(benchmark::State& state) {
  const bool png = state.range(0) == 1;
  const std::string picture = png ? pngPicture() : jpegPicture();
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
    plated = app->plates.size() == 1 && plated;
    times.push_back(ms);
    peaks.push_back((peak - before) / 1024.0);
    kept.push_back((residentKb() - before) / 1024.0);
    state.SetIterationTime(ms / 1000.0);
    removePlates(*app);
    frame(*app);
  }
  if (!plated) state.SkipWithError("a drop made no plate");

  const double ms = percentile(times, 0.5), keptMb = percentile(kept, 0.5), peakMb = percentile(peaks, 0.5);
  state.counters["drop_to_plate_ms"] = ms;
  state.counters["kept_MiB"] = keptMb;
  state.counters["peak_MiB"] = peakMb;
  std::printf("%s, %d drops: drop to plate on screen median %.0f ms; kept per plate %.1f MiB; extra peak while"
              " loading %s%.1f MiB\n",
              png ? "10000 x 10000 16-bit PNG" : "24-megapixel JPEG (6000 x 4000)", kDrops, ms, keptMb,
              peakKnown ? "" : "(not measured) ", peakMb);
  std::fflush(stdout);

  stopStage(app);
}
}  // namespace

BENCHMARK(BM_Drop)
    ->ArgNames({"png"})
    ->Arg(0)
    ->Arg(1)
    ->Iterations(kDrops)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
