#include "ofAppGlutWindow.h"

#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/keysym.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "ofAppRunner.h"
#include "ofBaseApp.h"
#include "ofGLUtils.h"
#include "ofGtk.h"
#include "ofLog.h"
#include "ofMainThread.h"
#include "ofUtils.h"
#include "ofXErrors.h"

namespace {
// Set by SIGTERM, SIGINT and SIGHUP (a session's logout, Ctrl-C, a closed terminal): the run
// then ends at the next turn of the loop, as on Escape.
volatile std::sig_atomic_t endSignalled = 0;

void onEndSignal(int) { endSignalled = 1; }

void handleEndSignals() {
  struct sigaction action = {};
  action.sa_handler = onEndSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

// An Escape press that the X server has sent to the window but the loop has not yet
// delivered. Looks without taking events from the queue.
bool escapeQueued() {
  Display* display = glfwGetX11Display();
  if (display == nullptr) return false;
  XSync(display, False);
  struct Search {
    KeyCode escape;
    bool found;
  } search{XKeysymToKeycode(display, XK_Escape), false};
  XEvent event;
  XCheckIfEvent(
      display, &event,
      [](Display*, XEvent* queued, XPointer data) -> Bool {
        auto* s = reinterpret_cast<Search*>(data);
        if (queued->type == KeyPress && queued->xkey.keycode == s->escape) s->found = true;
        return False;
      },
      reinterpret_cast<XPointer>(&search));
  return search.found;
}
std::string lastGlfwError;

void onGlfwError(int, const char* description) { lastGlfwError = description ? description : ""; }

ofAppGlutWindow* owner(GLFWwindow* w) { return static_cast<ofAppGlutWindow*>(glfwGetWindowUserPointer(w)); }

// Special keys arrive as the GLUT key code + 256; a few control keys as their ASCII code.
int specialKeyCode(int key) {
  switch (key) {
    case GLFW_KEY_ESCAPE: return 27;
    case GLFW_KEY_ENTER:
    case GLFW_KEY_KP_ENTER: return 13;
    case GLFW_KEY_BACKSPACE: return 8;
    case GLFW_KEY_TAB: return 9;
    case GLFW_KEY_DELETE: return 127;
    case GLFW_KEY_LEFT: return 100 + 256;
    case GLFW_KEY_UP: return 101 + 256;
    case GLFW_KEY_RIGHT: return 102 + 256;
    case GLFW_KEY_DOWN: return 103 + 256;
    case GLFW_KEY_PAGE_UP: return 104 + 256;
    case GLFW_KEY_PAGE_DOWN: return 105 + 256;
    case GLFW_KEY_HOME: return 106 + 256;
    case GLFW_KEY_END: return 107 + 256;
    case GLFW_KEY_INSERT: return 108 + 256;
    default: break;
  }
  if (key >= GLFW_KEY_F1 && key <= GLFW_KEY_F12) return key - GLFW_KEY_F1 + 1 + 256;
  return -1;
}

// GLFW numbers the buttons left, right, middle; the app expects left 0, middle 1, right 2.
int appButton(int glfwButton) {
  switch (glfwButton) {
    case GLFW_MOUSE_BUTTON_LEFT: return 0;
    case GLFW_MOUSE_BUTTON_MIDDLE: return 1;
    case GLFW_MOUSE_BUTTON_RIGHT: return 2;
    default: return glfwButton;
  }
}
}  // namespace

void ofAppGlutWindow::setupOpenGL(int w, int h, int) {
  glfwSetErrorCallback(onGlfwError);
  if (!glfwInit()) {
    ofLog(OF_LOG_FATAL_ERROR, "cannot open a window: " + (lastGlfwError.empty() ? "no display" : lastGlfwError));
    std::exit(1);
  }
  glfwWindowHint(GLFW_DOUBLEBUFFER, GLFW_TRUE);
  glfwWindowHint(GLFW_RED_BITS, 8);
  glfwWindowHint(GLFW_GREEN_BITS, 8);
  glfwWindowHint(GLFW_BLUE_BITS, 8);
  glfwWindowHint(GLFW_ALPHA_BITS, 8);
  glfwWindowHint(GLFW_DEPTH_BITS, 24);
  window = glfwCreateWindow(w, h, "", nullptr, nullptr);
  if (!window) {
    ofLog(OF_LOG_FATAL_ERROR, "cannot open a window: " + lastGlfwError);
    glfwTerminate();
    std::exit(1);
  }
  ofHandleXErrors();
  glfwMakeContextCurrent(window);
  glfwSwapInterval(0);  // the loop paces itself
  glewExperimental = GL_TRUE;
  if (glewInit() != GLEW_OK) {
    ofLog(OF_LOG_FATAL_ERROR, "cannot load the OpenGL entry points");
    std::exit(1);
  }
  glGetError();  // GLEW's start-up may leave a harmless error behind

  glfwGetWindowSize(window, &windowWidth, &windowHeight);
  glfwSetWindowUserPointer(window, this);
  glfwSetFramebufferSizeCallback(window, [](GLFWwindow* win, int fw, int fh) { owner(win)->onFramebufferSize(fw, fh); });
  glfwSetWindowSizeCallback(window, [](GLFWwindow* win, int ww, int wh) { owner(win)->onWindowSize(ww, wh); });
  glfwSetKeyCallback(window, [](GLFWwindow* win, int key, int, int action, int) { owner(win)->onKey(key, action); });
  glfwSetCharCallback(window, [](GLFWwindow* win, unsigned int c) { owner(win)->onChar(c); });
  glfwSetMouseButtonCallback(window, [](GLFWwindow* win, int b, int action, int) { owner(win)->onMouseButton(b, action); });
  glfwSetCursorPosCallback(window, [](GLFWwindow* win, double x, double y) { owner(win)->onCursorPos(x, y); });
  glfwSetCursorEnterCallback(window, [](GLFWwindow* win, int entered) { owner(win)->onCursorEnter(entered); });
  glfwSetDropCallback(window, [](GLFWwindow* win, int n, const char** p) { owner(win)->onDrop(n, p); });
  ofSetMainThread();
}

void ofAppGlutWindow::runAppViaInfiniteLoop(ofBaseApp* runApp) {
  app = runApp;
  handleEndSignals();
  app->setup();
  app->update();

  using clock = std::chrono::steady_clock;
  clock::time_point turnStart = clock::now();
  bool firstTurn = true;
  for (;;) {
    if (!firstTurn) {
      std::this_thread::sleep_until(turnStart + std::chrono::milliseconds(frameMillis));
      turnStart = clock::now();
    }
    glfwPollEvents();
    // Before the calls other threads queued, one of which may open a dialog.
    if (endAsked()) finish(exitStatus);
    ofRunMainThreadCalls();
    ofGtkPumpEvents();
    if (!appResized) {
      int fw = 0, fh = 0;
      glfwGetFramebufferSize(window, &fw, &fh);
      deliverResize(fw, fh);
    }
    if (endAsked()) finish(exitStatus);
    if (!firstTurn) app->update();
    drawFrame();
    firstTurn = false;
  }
}

void ofAppGlutWindow::drawFrame() {
  glViewport(0, 0, getWidth(), getHeight());
  glClearColor(background[0], background[1], background[2], background[3]);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  ofSetupScreenPerspective(getWidth(), getHeight(), getOrientation(), true, 60, 0, 0);
  app->draw();
  glfwSwapBuffers(window);
  frameDrawn = true;
}

void ofAppGlutWindow::deliverResize(int w, int h) {
  if (appResized && w == resizedWidth && h == resizedHeight) return;
  sizeKnown = true;
  resizedWidth = w;
  resizedHeight = h;
  if (!app) return;
  const bool first = !appResized;
  appResized = true;
  app->windowResized(w, h);
  if (!first) return;
  // Until now the app had no size to map a position or a key's effect by.
  std::vector<std::function<void()>> held;
  held.swap(heldInput);
  for (const auto& event : held) event();
}

void ofAppGlutWindow::deliverInput(std::function<void()> event) {
  if (appResized)
    event();
  else
    heldInput.push_back(std::move(event));
}

bool ofAppGlutWindow::endAsked() const {
  return exitRequested || endSignalled || (window != nullptr && glfwWindowShouldClose(window));
}

bool ofAppGlutWindow::quitAsked() const { return endAsked() || (window != nullptr && escapeQueued()); }

void ofAppGlutWindow::requestExit(int status) {
  exitRequested = true;
  exitStatus = status;
}

void ofAppGlutWindow::finish(int status) {
  app->exit();
  ofExitHook();
  delete app;
  app = nullptr;
  glfwDestroyWindow(window);
  // The display is left for the process's end to close: closing it waits for the GL
  // driver's threads, and Mesa runs its shader cache's at the lowest priority, which a
  // busy machine can starve for many seconds.
  ofEndProcess(status);
}

int ofAppGlutWindow::getWidth() const {
  if (sizeKnown) return resizedWidth;
  int w = 0, h = 0;
  if (window) glfwGetFramebufferSize(window, &w, &h);
  return w;
}

int ofAppGlutWindow::getHeight() const {
  if (sizeKnown) return resizedHeight;
  int w = 0, h = 0;
  if (window) glfwGetFramebufferSize(window, &w, &h);
  return h;
}

int ofAppGlutWindow::getScreenWidth() const {
  const GLFWvidmode* mode = glfwGetVideoMode(glfwGetPrimaryMonitor());
  return mode ? mode->width : 0;
}

int ofAppGlutWindow::getScreenHeight() const {
  const GLFWvidmode* mode = glfwGetVideoMode(glfwGetPrimaryMonitor());
  return mode ? mode->height : 0;
}

void ofAppGlutWindow::setWindowShape(int w, int h) {
  if (window && w > 0 && h > 0) glfwSetWindowSize(window, w, h);
}

void ofAppGlutWindow::setWindowPosition(int x, int y) {
  if (window) glfwSetWindowPos(window, x, y);
}

void ofAppGlutWindow::setWindowTitle(const std::string& title) {
  if (window) glfwSetWindowTitle(window, title.c_str());
}

void ofAppGlutWindow::setFrameRate(float fps) {
  if (fps > 0) frameMillis = static_cast<int>(1000 / fps);
}

void ofAppGlutWindow::setBackground(float r, float g, float b, float a) {
  background[0] = r;
  background[1] = g;
  background[2] = b;
  background[3] = a;
}

ofVec2f ofAppGlutWindow::toFramebuffer(double x, double y) const {
  const double sx = windowWidth > 0 ? static_cast<double>(getWidth()) / windowWidth : 1.0;
  const double sy = windowHeight > 0 ? static_cast<double>(getHeight()) / windowHeight : 1.0;
  return ofVec2f(static_cast<float>(x * sx), static_cast<float>(y * sy));
}

void ofAppGlutWindow::onFramebufferSize(int w, int h) { deliverResize(w, h); }

void ofAppGlutWindow::onWindowSize(int w, int h) {
  windowWidth = w;
  windowHeight = h;
}

void ofAppGlutWindow::onKey(int key, int action) {
  if (!app) return;
  if (action == GLFW_PRESS || action == GLFW_REPEAT) {
    int code = specialKeyCode(key);
    if (code >= 0) {
      pendingKey = -1;
      deliverInput([this, code] {
        app->keyPressed(code);
        if (code == 27) requestExit(0);
      });
    } else {
      pendingKey = key;  // its character follows through onChar
    }
  } else if (action == GLFW_RELEASE) {
    int code = specialKeyCode(key);
    if (code < 0) {
      auto found = keyChars.find(key);
      if (found == keyChars.end()) return;
      code = found->second;
      keyChars.erase(found);
    }
    deliverInput([this, code] { app->keyReleased(code); });
  }
}

void ofAppGlutWindow::onChar(unsigned int codepoint) {
  if (!app) return;
  const int key = pendingKey;
  pendingKey = -1;
  // The app knows printable keys as their character below 256 and special keys as the GLUT
  // code + 256: a character above 255 would pass for a special key (U+0164 for the left
  // arrow) or for some other key, so neither its press nor its release is delivered.
  if (codepoint > 255) return;
  const int code = static_cast<int>(codepoint);
  if (key >= 0) keyChars[key] = code;
  deliverInput([this, code] { app->keyPressed(code); });
}

void ofAppGlutWindow::onMouseButton(int glfwButton, int action) {
  if (!app || !frameDrawn) return;
  int button = appButton(glfwButton);
  const ofVec2f at = toFramebuffer(cursorX, cursorY);
  int x = static_cast<int>(at.x), y = static_cast<int>(at.y);
  app->mouseX = x;
  app->mouseY = y;
  if (action == GLFW_PRESS) {
    buttonsDown |= 1 << button;
    lastButton = button;
    app->mousePressed(x, y, button);
  } else {
    buttonsDown &= ~(1 << button);
    app->mouseReleased(x, y, button);
    app->mouseReleased();
  }
}

void ofAppGlutWindow::onCursorPos(double x, double y) {
  cursorX = x;
  cursorY = y;
  if (!app || !frameDrawn) return;
  const ofVec2f at = toFramebuffer(x, y);
  int ix = static_cast<int>(at.x), iy = static_cast<int>(at.y);
  app->mouseX = ix;
  app->mouseY = iy;
  if (buttonsDown)
    app->mouseDragged(ix, iy, lastButton);
  else
    app->mouseMoved(ix, iy);
}

void ofAppGlutWindow::onCursorEnter(int entered) {
  if (app && frameDrawn) app->windowEntry(entered);
}

void ofAppGlutWindow::onDrop(int count, const char** paths) {
  if (!app) return;
  std::vector<std::string> files(paths, paths + count);
  // During a drag GLFW reports the drag's position through the cursor callback.
  const double x = cursorX, y = cursorY;
  deliverInput([this, files, x, y] {
    ofDragInfo info;
    info.files = files;
    info.position = toFramebuffer(x, y);
    app->dragEvent(info);
  });
}
