// Frame cost of the stage in a real 1248 × 702 window: update and draw with 0, 10 and 50
// plates, half of them across the slit, each frame ending with glFinish; then 10 plates
// with one hovered, for the cost of the outline pass.
//
// The window is the kit's own (ofSetupOpenGL), so ofGetWidth and ofGetHeight answer as in
// the program; the benchmark then turns the kit's loop itself, one frame per iteration.
//
// Step shares: the stage's update has no timing inside it. After the timed frames the
// benchmark replays the same number of frames with update's steps called one by one from
// here (the stage's members are public), with glFinish after each so that the software
// renderer's work lands in the step that queued it. The replay must follow testApp::update;
// replay_median_ms beside median_ms shows when it no longer does.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ofMain.h"
#include "testApp.h"

// After the kit, which brings GLEW's GL headers.
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace {
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1248;
constexpr int kHeight = 702;
constexpr int kFrames = 600;
constexpr int kWarmUp = 30;

double millisSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  size_t index = static_cast<size_t>(std::ceil(p * values.size())) - 1;
  return values[std::min(index, values.size() - 1)];
}

double peakResidentMiB() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

// The kit's window, opened once for the whole run. Empty when it is ready, else why not.
std::string openWindow() {
  static std::string failure = [] {
    if (!std::getenv("DISPLAY")) return std::string("no DISPLAY");
    // No audio device enters the figures; the fire sound still plays, silently.
    setenv("ALSOFT_DRIVERS", "null", 0);
    ofSetDataPathRoot("../Resources/data/");
    static ofAppGlutWindow window;
    ofSetupOpenGL(&window, kWidth, kHeight, OF_WINDOW);
    return std::string();
  }();
  return failure;
}

// Sets the window to the benchmark's size and waits until the kit reports it.
bool settleWindow() {
  ofSetWindowShape(kWidth, kHeight);
  const auto deadline = Clock::now() + std::chrono::seconds(3);
  while (Clock::now() < deadline) {
    glfwWaitEventsTimeout(0.05);
    if (ofGetWidth() == kWidth && ofGetHeight() == kHeight) return true;
  }
  return false;
}

std::string platePicture() {
  static std::string path = [] {
    ofPixels pixels;
    pixels.allocate(640, 480, OF_IMAGE_COLOR);
    unsigned char* p = pixels.getPixels();
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 640; ++x, p += 3) {
        p[0] = static_cast<unsigned char>(x * 255 / 639);
        p[1] = static_cast<unsigned char>(y * 255 / 479);
        p[2] = static_cast<unsigned char>((x ^ y) & 255);
      }
    }
    ofImage image;
    image.setFromPixels(pixels);
    std::string file = (std::filesystem::temp_directory_path() / "lumivane-frame-bench.png").string();
    image.saveImage(file);
    return file;
  }();
  return path;
}

// count plates of 640 × 480, every other one centred on the slit, the rest inside the
// canvas; with hovered, the last one is under the pointer, so the outline pass runs.
std::vector<ImageSet> makePlates(int count, bool hovered) {
  std::vector<ImageSet> plates;
  for (int i = 0; i < count; ++i) {
    ImageSet entry;
    float x = i % 2 == 0 ? 0.0f : 480.0f;
    float y = 270.0f + (i % 6) * 108.0f;
    entry.plate.setup(platePicture(), ofVec2f(x, y), (i % 7 - 3) * 0.1f, 672, 20);
    plates.push_back(entry);
  }
  if (hovered && !plates.empty()) plates.back().hovered = true;
  return plates;
}

// What the kit's loop does around the stage's draw, then the swap and glFinish.
void drawFrame(testApp& app) {
  glViewport(0, 0, ofGetWidth(), ofGetHeight());
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  ofSetupScreenPerspective(ofGetWidth(), ofGetHeight(), ofGetOrientation(), true, 60, 0, 0);
  app.draw();
  glfwSwapBuffers(glfwGetCurrentContext());
  glFinish();
}

void frame(testApp& app) {
  glfwPollEvents();
  ofRunMainThreadCalls();
  app.update();
  drawFrame(app);
}

void drawPlate(testApp& app, ImageSet& entry) {
  if (entry.plate.hasOwnTexture) {
    entry.plate.draw(0);
  } else {
    glColor4f(1, 1, 1, 1);
    ofTexture& camera = app.cameraGrabber.getTextureReference();
    camera.bind();
    entry.plate.drawWidthTexCood();
    camera.unbind();
  }
}

bool countSlitHits(testApp& app) {
  std::memset(app.slitHits, 0, 1080);
  bool hit = false;
  for (ImageSet& entry : app.plates) {
    const vxDrag2DPlate& plate = entry.plate;
    float hw = plate.plateWidth * 0.5f, hh = plate.plateHeight * 0.5f;
    float c = std::cos(plate.plateAngle), s = std::sin(plate.plateAngle);
    const float local[4][2] = {{hw, -hh}, {hw, hh}, {-hw, hh}, {-hw, -hh}};
    ofVec2f corners[4];
    bool left = false, right = false;
    for (int k = 0; k < 4; ++k) {
      corners[k].set(plate.platePos.x + local[k][0] * c - local[k][1] * s,
                     plate.platePos.y + local[k][0] * s + local[k][1] * c);
      left = left || corners[k].x < 0;
      right = right || corners[k].x >= 0;
    }
    if (!left || !right) continue;
    float crossings[2];
    int n = 0;
    for (int k = 0; k < 4 && n < 2; ++k) {
      ofVec2f a = corners[k], b = corners[(k + 1) % 4];
      if ((a.x >= 0) == (b.x >= 0)) continue;
      ofVec2f inside = a.x >= 0 ? a : b;
      ofVec2f outside = a.x >= 0 ? b : a;
      crossings[n++] = outside.y - (inside.y - outside.y) * outside.x / (inside.x - outside.x);
    }
    if (n < 2) continue;
    float lo = std::min(crossings[0], crossings[1]), hi = std::max(crossings[0], crossings[1]);
    for (int row = 0; row < 1080; ++row) {
      float y = row * app.rowScale;
      if (lo < y && y < hi) {
        if (app.slitHits[row] < 255) ++app.slitHits[row];
        hit = true;
      }
    }
  }
  return hit;
}

enum Step { U2, U6, U7, U8, U9, DRAW, OTHER, STEPS };
const char* const kStepNames[STEPS] = {"U2_pct", "U6_pct", "U7_pct", "U8_pct", "U9_pct", "draw_pct", "rest_pct"};

// One frame with update's steps replayed one by one; adds each step's time to spent.
double replayedFrame(testApp& app, double spent[STEPS]) {
  const Clock::time_point frameStart = Clock::now();
  auto timed = [&spent](Step step, auto&& work) {
    Clock::time_point start = Clock::now();
    work();
    glFinish();
    spent[step] += millisSince(start);
  };
  bool anyHovered = false;
  bool hit = false;
  timed(OTHER, [&] {
    glfwPollEvents();
    ofRunMainThreadCalls();
  });
  timed(U2, [&] {
    for (ImageSet& entry : app.plates) {
      if (entry.movingIn) {
        float now = ofGetElapsedTimef();
        if (now > entry.moveEndTime) {
          entry.plate.drag(entry.moveTarget.x, entry.moveTarget.y, false);
          entry.movingIn = false;
        } else {
          now = ofGetElapsedTimef();
          float p = (entry.moveEndTime - now) / (-0.333f) + 1;
          float f = static_cast<float>(std::sin(p * PI * 0.5));
          entry.plate.drag((entry.moveTarget.x - entry.moveStart.x) * f + entry.moveStart.x,
                           (entry.moveTarget.y - entry.moveStart.y) * f + entry.moveStart.y, true);
        }
      }
      entry.plate.update();
    }
  });
  timed(OTHER, [&] {
    app.updateRibbonWave();
    if (app.hasCamera) app.cameraGrabber.update();
  });
  timed(U6, [&] {
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_ALPHA_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    app.canvasFbo.begin(true);
    ofClear(0, 0, 0, 0);
    for (ImageSet& entry : app.plates) {
      drawPlate(app, entry);
      anyHovered = anyHovered || entry.hovered;
    }
    app.canvasFbo.end();
    glColor4f(1, 1, 1, 1);
  });
  timed(U7, [&] {
    app.slitFbo.begin(true);
    ofClear(0, 0, 0, 0);
    app.slitBackFbo.draw(-1, 0, app.sceneWidth, app.sceneHeight);
    app.canvasFbo.draw(app.sceneWidth - 1, 0, app.canvasWidth, app.sceneHeight);
    app.slitFbo.end();
    app.slitBackFbo.begin(true);
    ofClear(0, 0, 0, 0);
    app.slitFbo.draw(0, 0, app.sceneWidth, app.sceneHeight);
    app.slitBackFbo.end();
  });
  timed(U8, [&] {
    if (!anyHovered) return;
    app.canvasFbo.begin(true);
    for (ImageSet& entry : app.plates) {
      drawPlate(app, entry);
      if (entry.hovered) entry.plate.draw(1);
    }
    app.canvasFbo.end();
  });
  timed(U9, [&] {
    hit = countSlitHits(app);
    for (size_t i = 0; i < app.plates.size();) {
      ImageSet& entry = app.plates[i];
      if (!entry.grabbed && !entry.movingIn && !app.isInbox(entry)) {
        entry.plate.clear();
        app.plates.erase(app.plates.begin() + static_cast<long>(i));
      } else {
        ++i;
      }
    }
  });
  timed(OTHER, [&] {
    bool playing = app.fireSound.getIsPlaying();
    if (hit) {
      if (!playing) app.fireSound.play();
    } else if (playing) {
      app.fireSound.stop();
      app.fireSound.setPosition(0);
    }
  });
  timed(DRAW, [&] { drawFrame(app); });
  return millisSince(frameStart);
}

void BM_Frame(benchmark::State& state) {
  std::string failure = openWindow();
  if (!failure.empty()) {
    state.SkipWithError(failure.c_str());
    return;
  }
  testApp* app = new testApp();
  app->setup();
  if (!settleWindow()) {
    state.SkipWithError("the window did not take the size 1248 x 702");
    app->exit();
    delete app;
    return;
  }
  app->windowResized(ofGetWidth(), ofGetHeight());
  app->plates = makePlates(static_cast<int>(state.range(0)), state.range(1) != 0);

  for (int i = 0; i < kWarmUp; ++i) frame(*app);
  std::vector<double> frames;
  frames.reserve(kFrames);
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    frame(*app);
    double ms = millisSince(start);
    frames.push_back(ms);
    state.SetIterationTime(ms / 1000.0);
  }

  double spent[STEPS] = {};
  std::vector<double> replayed;
  for (int i = 0; i < kFrames; ++i) replayed.push_back(replayedFrame(*app, spent));
  double total = 0;
  for (double ms : spent) total += ms;

  const double median = percentile(frames, 0.5), p95 = percentile(frames, 0.95);
  const double replayMedian = percentile(replayed, 0.5), peak = peakResidentMiB();
  state.counters["median_ms"] = median;
  state.counters["p95_ms"] = p95;
  state.counters["replay_median_ms"] = replayMedian;
  state.counters["peak_rss_MiB"] = peak;
  std::printf("%lld plates%s (%zu kept): frame median %.2f ms, p95 %.2f ms; peak resident %.1f MiB\n",
              static_cast<long long>(state.range(0)), state.range(1) ? ", one hovered" : "", app->plates.size(),
              median, p95, peak);
  std::printf("  shares of the replayed frame (median %.2f ms):", replayMedian);
  for (int s = 0; s < STEPS; ++s) {
    double share = 100.0 * spent[s] / total;
    state.counters[kStepNames[s]] = share;
    std::printf(" %.*s %.1f%%", static_cast<int>(std::strlen(kStepNames[s]) - 4), kStepNames[s], share);
  }
  std::printf("\n");
  std::fflush(stdout);
  // As the kit's exit does: the stage's exit, the sound device closed, the stage deleted.
  app->exit();
  ofSoundShutdown();
  delete app;
}
}  // namespace

BENCHMARK(BM_Frame)
    ->ArgNames({"plates", "hovered"})
    ->Args({0, 0})
    ->Args({10, 0})
    ->Args({50, 0})
    ->Args({10, 1})
    ->Iterations(kFrames)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
