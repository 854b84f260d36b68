// Cost of saving the long picture (2880 × 1080 RGBA), from the save dialog's return to the
// file written, as PNG and as JPEG: the median over 15 saves of the whole save and of its
// two halves, the stage's own steps that follow the save dialog: (a) compose and read-back
// (testApp::composeLongPicture: the canvas drawn again without outlines, recording and canvas
// side by side, read back); (b) encoding and writing (testApp::writeLongPicture). For
// comparison the PNG case also times ImageMagick's convert on the same pixels, process start
// and reading of the raw file included, and gives the save's share of convert's time.
//
// The stage runs in the kit's own window with 10 plates, half of them across the slit and
// one hovered, moving up and down while 1920 updates fill the whole recording. Each save
// goes to a new file, as a save under a new name does; nothing is synced to the disk.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>

#include "BenchStage.h"

extern char** environ;

namespace {
using namespace bench;

constexpr int kSaves = 15;
constexpr int kRecordedFrames = 1920;

// Grabs every plate at its centre and moves it up and down; a centre grab does not turn it.
// The last updates come after the last move, so that the release throws nothing.
void recordMovingPlates(testApp& app) {
  std::vector<ofVec2f> centres;
  for (ImageSet& entry : app.plates) {
    centres.push_back(entry.plate.platePos);
    entry.grabbed = true;
    entry.plate.drag(entry.plate.platePos.x, entry.plate.platePos.y, true);
  }
  for (int frame = 0; frame < kRecordedFrames; ++frame) {
    if (frame < kRecordedFrames - 2) {
      float lift = 100.0f * std::sin(frame * 0.02f);
      for (size_t i = 0; i < app.plates.size(); ++i) {
        app.plates[i].plate.drag(centres[i].x, centres[i].y + lift, true);
      }
    }
    app.update();
    if (frame % 60 == 0) glFinish();
  }
  for (ImageSet& entry : app.plates) {
    entry.plate.drag(entry.plate.platePos.x, entry.plate.platePos.y, false);
    entry.grabbed = false;
  }
  glFinish();
}

double fileKiB(const std::string& path) {
  std::error_code error;
  auto size = std::filesystem::file_size(path, error);
  return error ? 0.0 : size / 1024.0;
}

// Runs convert (found on PATH) without a shell; its exit status, or -1 when it did not start.
int runConvert(const std::string& raw, const std::string& out) {
  std::string size = "2880x1080";
  std::string input = "rgba:" + raw;
  std::vector<std::string> args = {"convert", "-size", size, "-depth", "8", input, out};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int failed = posix_spawnp(&pid, "convert", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The same pixels as raw RGBA through convert to PNG, kSaves times.
void compareWithConvert(benchmark::State& state, testApp& app, const std::string& folder, double saveMs) {
  ofPixels pixels;
  app.composeLongPicture(pixels);
  std::string raw = folder + "/long.rgba";
  {
    std::ofstream file(raw, std::ios::binary);
    file.write(reinterpret_cast<const char*>(pixels.getPixels()),
               static_cast<std::streamsize>(pixels.getWidth()) * pixels.getHeight() * 4);
    if (!file) {
      std::printf("  convert: the raw pixels could not be written to %s\n", raw.c_str());
      return;
    }
  }
  std::string out = folder + "/convert.png";
  std::vector<double> times;
  for (int i = 0; i < kSaves; ++i) {
    std::filesystem::remove(out);
    Clock::time_point start = Clock::now();
    int status = runConvert(raw, out);
    double ms = millisSince(start);
    if (status != 0) {
      std::printf("  convert: %s\n", status < 0 ? "could not be run" : "failed");
      return;
    }
    times.push_back(ms);
  }
  const double median = percentile(times, 0.5), kib = fileKiB(out);
  state.counters["convert_png_ms"] = median;
  state.counters["convert_png_KiB"] = kib;
  state.counters["save_per_convert"] = saveMs / median;
  std::printf("  ImageMagick convert, the same RGBA pixels to PNG: median %.1f ms, %.0f KiB; the save takes %.2f"
              " of its time\n",
              median, kib, saveMs / median);
}

void BM_Save(benchmark::State& state) {
  const bool png = state.range(0) == 0;
  std::string failure;
  testApp* app = startStage(failure);
  if (!app) {
    state.SkipWithError(failure.c_str());
    return;
  }
  std::string pattern = (std::filesystem::temp_directory_path() / "lumivane-save-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    state.SkipWithError("no temporary folder for the saved pictures");
    stopStage(app);
    return;
  }
  const std::string folder = pattern;
  const std::string path = folder + (png ? "/long.png" : "/long.jpg");

  app->plates = makePlates(10, true);
  recordMovingPlates(*app);

  std::vector<double> compose, encode, whole;
  bool saved = true;
  for (auto _ : state) {
    std::filesystem::remove(path);
    ofPixels pixels;
    Clock::time_point start = Clock::now();
    app->composeLongPicture(pixels);
    double composeMs = millisSince(start);
    Clock::time_point encodeStart = Clock::now();
    saved = app->writeLongPicture(pixels, path).empty() && saved;
    double encodeMs = millisSince(encodeStart);
    double ms = millisSince(start);
    compose.push_back(composeMs);
    encode.push_back(encodeMs);
    whole.push_back(ms);
    state.SetIterationTime(ms / 1000.0);
  }
  if (!saved) state.SkipWithError("a save failed (see the log)");

  const double composeMedian = percentile(compose, 0.5), encodeMedian = percentile(encode, 0.5);
  const double median = percentile(whole, 0.5), kib = fileKiB(path);
  state.counters["save_ms"] = median;
  state.counters["compose_ms"] = composeMedian;
  state.counters["encode_ms"] = encodeMedian;
  state.counters["file_KiB"] = kib;
  std::printf("%s, %d saves: median %.1f ms; compose and read-back median %.1f ms, encoding median %.1f ms;"
              " %.0f KiB\n",
              png ? "PNG" : "JPEG", kSaves, median, composeMedian, encodeMedian, kib);
  if (png) compareWithConvert(state, *app, folder, median);
  std::fflush(stdout);

  std::error_code error;
  std::filesystem::remove_all(folder, error);
  stopStage(app);
}
}  // namespace

BENCHMARK(BM_Save)
    ->ArgNames({"jpeg"})
    ->Arg(0)
    ->Arg(1)
    ->Iterations(kSaves)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
