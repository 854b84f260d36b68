#pragma once
// What the benchmarks share: the kit's own window, the stage's plates and one frame as the
// kit's loop turns it.
#include <algorithm>
#include <chrono>
#include <cmath>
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

namespace bench {
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1248;
constexpr int kHeight = 702;

inline double millisSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

inline double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  size_t index = static_cast<size_t>(std::ceil(p * values.size())) - 1;
  return values[std::min(index, values.size() - 1)];
}

// The kit's window, opened once for the whole run. Empty when it is ready, else why not.
inline std::string openWindow() {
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
inline bool settleWindow() {
  ofSetWindowShape(kWidth, kHeight);
  const auto deadline = Clock::now() + std::chrono::seconds(3);
  while (Clock::now() < deadline) {
    glfwWaitEventsTimeout(0.05);
    if (ofGetWidth() == kWidth && ofGetHeight() == kHeight) return true;
  }
  return false;
}

// A stage set up in the kit's window at the benchmark's size; null with why not.
inline testApp* startStage(std::string& failure) {
  failure = openWindow();
  if (!failure.empty()) return nullptr;
  testApp* app = new testApp();
  app->setup();
  if (!settleWindow()) {
    failure = "the window did not take the size 1248 x 702";
    app->exit();
    delete app;
    return nullptr;
  }
  app->windowResized(ofGetWidth(), ofGetHeight());
  return app;
}

// As the kit's exit does: the stage's exit, the sound device closed, the stage deleted.
inline void stopStage(testApp* app) {
  app->exit();
  ofSoundShutdown();
  delete app;
}

inline std::string platePicture() {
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
    std::string file = (std::filesystem::temp_directory_path() / "lumivane-bench-plate.png").string();
    image.saveImage(file);
    return file;
  }();
  return path;
}

// count plates of 640 × 480, every other one centred on the slit, the rest inside the
// canvas; with hovered, the last one is under the pointer, so the outline pass runs.
inline std::vector<ImageSet> makePlates(int count, bool hovered) {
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

// What the kit's loop does before the stage's update: events, then calls queued for the
// main thread.
inline void pollEvents() {
  glfwPollEvents();
  ofRunMainThreadCalls();
}

// What the kit's loop does before the stage's draw: the viewport, the clear and its
// default screen perspective.
inline void clearWindow() {
  glViewport(0, 0, ofGetWidth(), ofGetHeight());
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  ofSetupScreenPerspective(ofGetWidth(), ofGetHeight(), ofGetOrientation(), true, 60, 0, 0);
}

// The swap, then glFinish so that the frame's work lands in the frame.
inline void swapWindow() {
  glfwSwapBuffers(glfwGetCurrentContext());
  glFinish();
}

// One turn of the kit's loop.
inline void frame(testApp& app) {
  pollEvents();
  app.update();
  clearWindow();
  app.draw();
  swapWindow();
}

}  // namespace bench
