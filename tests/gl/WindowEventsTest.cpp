// The kit's real window and frame loop, with an app that records what reaches it. Events are
// handed to the window's GLFW callbacks directly, at two moments: in setup, before the loop
// has delivered the first resize (as events in the first poll may come), and once a frame
// has been drawn. The run then ends by Escape, as the program's does, and the app prints its
// record at exit; each run is a death-test child, since the loop ends only with the process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <string>

#include "ofAlertSheet.h"
#include "ofAppRunner.h"
#include "ofBaseApp.h"
#include "ofMainThread.h"
#include "ofSystemUtils.h"

// After the kit, which brings GLEW's GL headers.
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/keysym.h>

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

using Script = std::function<void(ofAppGlutWindow&)>;

class RecordingApp : public ofBaseApp {
public:
  RecordingApp(ofAppGlutWindow& window, Script early, Script later)
      : window(window), early(std::move(early)), later(std::move(later)) {}

  void setup() override { early(window); }
  void update() override {
    // The kit's own update after setup, then one turn that only draws: the second update
    // comes after the first frame.
    if (++updates != 2) return;
    later(window);
    window.onKey(GLFW_KEY_ESCAPE, GLFW_PRESS);
  }
  void exit() override { std::fprintf(stderr, "record:%s.\n", record.c_str()); }

  void windowResized(int w, int h) override { add("resize " + std::to_string(w) + "x" + std::to_string(h)); }
  void keyPressed(int key) override {
    add("press " + std::to_string(key));
    // Whatever the shared screen sends after Escape is not the test's.
    if (key == 27) ended = true;
  }
  void keyReleased(int key) override { add("release " + std::to_string(key)); }
  void mouseMoved(int x, int y) override { add("moved " + point(x, y)); }
  void mouseDragged(int x, int y, int button) override { add("dragged " + point(x, y) + " " + std::to_string(button)); }
  void mousePressed(int x, int y, int button) override { add("pressed " + point(x, y) + " " + std::to_string(button)); }
  void mouseReleased(int x, int y, int button) override { add("released " + point(x, y) + " " + std::to_string(button)); }
  void dragEvent(ofDragInfo info) override {
    std::string files;
    for (const std::string& f : info.files) files += (files.empty() ? "" : "|") + f;
    add("drop " + files + " at " + std::to_string(info.position.x) + "," + std::to_string(info.position.y));
  }

private:
  static std::string point(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }
  void add(const std::string& entry) {
    if (!ended) record += (record.empty() ? " " : ", ") + entry;
  }

  ofAppGlutWindow& window;
  Script early, later;
  int updates = 0;
  bool ended = false;
  std::string record;
};

[[noreturn]] void runRecorded(Script early, Script later) {
  alarm(60);  // a loop that never ends fails the test instead of hanging it
  static ofAppGlutWindow window;
  ofSetupOpenGL(&window, kWidth, kHeight, OF_WINDOW);
  ofRunApp(new RecordingApp(window, std::move(early), std::move(later)));
  std::_Exit(3);
}

// The record as a regular expression that matches exactly that text.
std::string recordPattern(const std::string& record) {
  std::string pattern = "record:";
  for (char c : record + ".") {
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) pattern += '\\';
    pattern += c;
  }
  return pattern;
}

void nothing(ofAppGlutWindow&) {}

void type(ofAppGlutWindow& w, int key, unsigned codepoint) {
  w.onKey(key, GLFW_PRESS);
  w.onChar(codepoint);
  w.onKey(key, GLFW_RELEASE);
}

void press(ofAppGlutWindow& w, int key) {
  w.onKey(key, GLFW_PRESS);
  w.onKey(key, GLFW_RELEASE);
}

class WindowEvents : public ::testing::Test {
protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(WindowEvents, KeysAndDropsBeforeTheFirstResizeComeRightAfterItInOrderAndMouseEventsWaitForAFrame) {
  const std::string resize = "resize " + std::to_string(kWidth) + "x" + std::to_string(kHeight);
  EXPECT_EXIT(runRecorded(
                  [](ofAppGlutWindow& w) {
                    w.onCursorPos(40, 30);
                    w.onMouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS);
                    type(w, GLFW_KEY_V, 'v');
                    const char* files[] = {"/tmp/a.png", "/tmp/b c.jpg"};
                    w.onDrop(2, files);
                    press(w, GLFW_KEY_LEFT);
                    w.onMouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE);
                  },
                  nothing),
              testing::ExitedWithCode(0),
              recordPattern(" " + resize + ", press 118, release 118, drop /tmp/a.png|/tmp/b c.jpg at 40.000000,30.000000, "
                            "press 356, release 356, press 27"));
}

TEST_F(WindowEvents, CharactersAboveTheKeySpaceAreNotDeliveredAndKeysBelowItAre) {
  EXPECT_EXIT(runRecorded(nothing,
                          [](ofAppGlutWindow& w) {
                            type(w, GLFW_KEY_A, 'a');
                            type(w, GLFW_KEY_S, 'S');
                            type(w, GLFW_KEY_U, 0xFC);      // u with diaeresis: Latin-1, its own code
                            type(w, GLFW_KEY_T, 0x164);     // T with caron, would be the left arrow
                            type(w, GLFW_KEY_T, 0x166);     // T with stroke, would be the right arrow
                            type(w, GLFW_KEY_A, 0x100);     // A with macron, would be GLUT code 0 + 256
                            type(w, GLFW_KEY_F, 0x101);     // a with macron, would be F1
                            type(w, GLFW_KEY_Z, 0x4E2D);    // a CJK ideograph
                            type(w, GLFW_KEY_UNKNOWN, 0x1F600);  // beyond the Basic Multilingual Plane
                            press(w, GLFW_KEY_LEFT);
                            press(w, GLFW_KEY_RIGHT);
                            press(w, GLFW_KEY_F1);
                            type(w, GLFW_KEY_V, 'v');
                          }),
              testing::ExitedWithCode(0),
              recordPattern(" resize 320x240, press 97, release 97, press 83, release 83, press 252, release 252, "
                            "press 356, release 356, press 358, release 358, press 257, release 257, "
                            "press 118, release 118, press 27"));
}

TEST_F(WindowEvents, OnAScaledDisplayMouseAndDropPositionsAreInFramebufferPixels) {
  // GLFW reports the pointer in window coordinates; here the window claims fewer of those
  // than its framebuffer has pixels, as on a display scaled by 2, then by 1.25, then not.
  EXPECT_EXIT(runRecorded(nothing,
                          [](ofAppGlutWindow& w) {
                            w.onWindowSize(kWidth / 2, kHeight / 2);
                            w.onCursorPos(10.6, 20.2);
                            w.onMouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS);
                            w.onCursorPos(50, 60);
                            w.onMouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE);
                            const char* files[] = {"/tmp/x.png"};
                            w.onDrop(1, files);
                            w.onWindowSize(256, 192);
                            w.onCursorPos(100, 100);
                            w.onDrop(1, files);
                            w.onWindowSize(kWidth, kHeight);
                            w.onCursorPos(10.6, 20.2);
                          }),
              testing::ExitedWithCode(0),
              recordPattern(" resize 320x240, moved 21,40, pressed 21,40 0, dragged 100,120 0, released 100,120 0, "
                            "drop /tmp/x.png at 100.000000,120.000000, moved 125,125, "
                            "drop /tmp/x.png at 125.000000,125.000000, moved 10,20, press 27"));
}

// An Escape press on its way to the window: sent by the X server, not yet taken by the loop.
void sendEscapeToTheWindow() {
  Display* display = glfwGetX11Display();
  XKeyEvent key = {};
  key.type = KeyPress;
  key.display = display;
  key.window = glfwGetX11Window(glfwGetCurrentContext());
  key.root = DefaultRootWindow(display);
  key.keycode = XKeysymToKeycode(display, XK_Escape);
  key.same_screen = True;
  XSendEvent(display, key.window, True, KeyPressMask, reinterpret_cast<XEvent*>(&key));
  XFlush(display);
}

// Exits with code when the check fails, so that the test names what went wrong.
void require(bool check, int code) {
  if (!check) std::_Exit(code);
}

TEST_F(WindowEvents, OnceEscapeEndsTheRunNoQueuedCallRunsAndNoDialogOpens) {
  // A call another thread queued (the update check's question) before the loop ends.
  EXPECT_EXIT(runRecorded(nothing, [](ofAppGlutWindow&) { ofCallOnMainThread([] { std::_Exit(4); }); }),
              testing::ExitedWithCode(0), recordPattern(" resize 320x240, press 27"));

  // A dialog asked for while an Escape press is still on its way to the loop.
  EXPECT_EXIT(runRecorded(nothing,
                          [](ofAppGlutWindow&) {
                            require(!ofQuitAsked(), 5);
                            sendEscapeToTheWindow();
                            require(ofQuitAsked(), 6);
                            int ended = -1;
                            ofBeginAlertSheet("Asked too late", "", {"NO", "YES"}, [&ended](int code) { ended = code; });
                            require(ended == OF_ALERT_CLOSED, 7);
                            // A modal dialog that opened would hold the run until the alarm.
                            require(!ofSystemSaveDialog("a.png", "Not shown").bSuccess, 8);
                          }),
              testing::ExitedWithCode(0), recordPattern(" resize 320x240, press 27"));

  // SIGTERM, SIGINT and SIGHUP ask the run to end as well.
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    EXPECT_EXIT(runRecorded(nothing,
                            [signal](ofAppGlutWindow&) {
                              std::raise(signal);
                              require(ofQuitAsked(), 9);
                            }),
                testing::ExitedWithCode(0), recordPattern(" resize 320x240, press 27"))
        << "signal " << signal;
  }
}

}  // namespace
