/*
 * Keeps the window passed to ofSetupOpenGL in a file-wide pointer and forwards the free functions
 * to it, so ofSetupOpenGL has to come before ofRunApp and the rest. With no window set, the
 * getters answer fallbacks (the last shape asked for, a zero screen size, the default orientation)
 * and the setters other than the shape do nothing. ofRunApp seeds rand with the current time and
 * resets the elapsed-time counter before handing over to the window's loop.
 */
#include "ofAppRunner.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "ofImage.h"
#include "ofSoundPlayer.h"
#include "ofUtils.h"

namespace {
ofAppGlutWindow* runningWindow = nullptr;
// Without a window (code driven by tests), the size last asked for stands in for it.
int shapeWidth = 0;
int shapeHeight = 0;
}  // namespace

void ofSetupOpenGL(ofAppGlutWindow* window, int w, int h, int screenMode) {
  runningWindow = window;
  window->setupOpenGL(w, h, screenMode);
}

void ofRunApp(ofBaseApp* app) {
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  ofResetElapsedTimeCounter();
  runningWindow->runAppViaInfiniteLoop(app);
}

void ofExitHook() {
  ofSoundShutdown();
  ofCloseFreeImage();
}

void ofEndProcess(int status) {
  // Passing null flushes every open output stream, which _Exit would otherwise leave unwritten.
  std::fflush(nullptr);
  std::_Exit(status);
}

bool ofQuitAsked() { return runningWindow != nullptr && runningWindow->quitAsked(); }

int ofGetWidth() { return runningWindow ? runningWindow->getWidth() : shapeWidth; }
int ofGetHeight() { return runningWindow ? runningWindow->getHeight() : shapeHeight; }
int ofGetScreenWidth() { return runningWindow ? runningWindow->getScreenWidth() : 0; }
int ofGetScreenHeight() { return runningWindow ? runningWindow->getScreenHeight() : 0; }
ofOrientation ofGetOrientation() { return runningWindow ? runningWindow->getOrientation() : OF_ORIENTATION_DEFAULT; }
void ofSetWindowShape(int w, int h) {
  // Stored even with a window, so the size stays known to ofGetWidth and ofGetHeight if no window
  // is ever set.
  shapeWidth = w;
  shapeHeight = h;
  if (runningWindow) runningWindow->setWindowShape(w, h);
}
void ofSetWindowPosition(int x, int y) { if (runningWindow) runningWindow->setWindowPosition(x, y); }
void ofSetWindowTitle(const std::string& title) { if (runningWindow) runningWindow->setWindowTitle(title); }
// A rate of 0 or below is ignored by the window; 30 gives 1000 / 30, cut to 33 ms per turn.
void ofSetFrameRate(int fps) { if (runningWindow) runningWindow->setFrameRate(static_cast<float>(fps)); }

void ofBackground(int r, int g, int b, int a) {
  // Maps 0–255 to 0–1 without clamping: 255 gives 1.0, 128 about 0.502.
  if (runningWindow) runningWindow->setBackground(r / 255.f, g / 255.f, b / 255.f, a / 255.f);
}
