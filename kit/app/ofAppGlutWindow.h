#pragma once
// The program's one window and its frame loop, over GLFW with a compatibility-profile
// OpenGL context (fixed function and GLSL with built-ins).
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ofConstants.h"
#include "ofVec2f.h"

struct GLFWwindow;
class ofBaseApp;

class ofAppGlutWindow {
public:
  ofAppGlutWindow() = default;
  ofAppGlutWindow(const ofAppGlutWindow&) = delete;
  ofAppGlutWindow& operator=(const ofAppGlutWindow&) = delete;

  // Opens the window and makes its context current; exits the process with a message on
  // standard error when there is no display or no usable OpenGL.
  void setupOpenGL(int w, int h, int screenMode);
  // Setup, one update, then the frame loop until the run ends. Does not return.
  void runAppViaInfiniteLoop(ofBaseApp* app);

  int getWidth() const;
  int getHeight() const;
  int getScreenWidth() const;
  int getScreenHeight() const;
  void setWindowShape(int w, int h);
  void setWindowPosition(int x, int y);
  void setWindowTitle(const std::string& title);
  void setFrameRate(float fps);
  void setBackground(float r, float g, float b, float a);
  ofOrientation getOrientation() const { return OF_ORIENTATION_DEFAULT; }

  // Ends the run after the current event: exit hook, the app deleted, process exit.
  void requestExit(int status);
  // The run is to end: an exit requested, the window closed, an end signal, or an Escape
  // press still waiting to be delivered.
  bool quitAsked() const;

  // GLFW callbacks, public so the C callbacks can reach them. Keys and drops that come
  // before the app's first windowResized are held and delivered right after it, in order.
  void onFramebufferSize(int w, int h);
  void onWindowSize(int w, int h);
  void onKey(int key, int action);
  void onChar(unsigned int codepoint);
  void onMouseButton(int button, int action);
  void onCursorPos(double x, double y);
  void onCursorEnter(int entered);
  void onDrop(int count, const char** paths);

private:
  void deliverResize(int w, int h);
  void deliverInput(std::function<void()> event);
  // A point GLFW reports in window coordinates, in the framebuffer pixels that the app's
  // sizes are given in (more of them than window coordinates on a scaled display).
  ofVec2f toFramebuffer(double x, double y) const;
  void drawFrame();
  // The run ends at this turn: an exit requested, the window closed or an end signal.
  bool endAsked() const;
  [[noreturn]] void finish(int status);

  GLFWwindow* window = nullptr;
  ofBaseApp* app = nullptr;
  int frameMillis = 16;
  float background[4] = {0.78f, 0.78f, 0.78f, 1.0f};
  int resizedWidth = 0;
  int resizedHeight = 0;
  bool sizeKnown = false;   // resizedWidth and resizedHeight hold the last size seen
  bool appResized = false;  // the app has had its first windowResized
  std::vector<std::function<void()>> heldInput;
  int windowWidth = 0;  // the window's size in window coordinates
  int windowHeight = 0;
  bool frameDrawn = false;
  bool exitRequested = false;
  int exitStatus = 0;
  int buttonsDown = 0;
  int lastButton = 0;
  double cursorX = 0, cursorY = 0;
  int pendingKey = -1;
  std::map<int, int> keyChars;  // GLFW key -> character delivered for it at press
};
