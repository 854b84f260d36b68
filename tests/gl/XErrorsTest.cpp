// X errors once the kit's window is open and GTK has started, as after the first dialog: one
// on the window's connection is logged and the process goes on; one that GTK trapped on its
// own connection, whose answer comes after the trap is popped, still reaches GTK's trap. The
// run is a death-test child, as the window and GTK stay the process's to its end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "ofAppRunner.h"
#include "ofGtk.h"

// After the kit, which brings GLEW's GL headers; Xlib's macros after everything else.
#define GLFW_INCLUDE_NONE
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3.h>
#include <GLFW/glfw3native.h>
#include <gdk/gdkx.h>

namespace {

// A window that another client made and destroyed, as a drag source that has closed.
Window aGoneWindow() {
  Display* other = XOpenDisplay(nullptr);
  const Window gone = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 1, 1, 0, 0, 0);
  XDestroyWindow(other, gone);
  XSync(other, False);
  XCloseDisplay(other);
  return gone;
}

void sendTo(Display* display, Window window) {
  XEvent message = {};
  message.xclient.type = ClientMessage;
  message.xclient.window = window;
  message.xclient.format = 32;
  XSendEvent(display, window, False, NoEventMask, &message);
}

[[noreturn]] void errorsOnEachConnection() {
  alarm(60);
  // Warnings are logged to standard output; the death test reads standard error.
  std::fflush(stdout);
  dup2(STDERR_FILENO, STDOUT_FILENO);
  static ofAppGlutWindow window;
  ofSetupOpenGL(&window, 320, 240, OF_WINDOW);
  if (!ofGtkInit()) std::_Exit(2);
  const Window gone = aGoneWindow();

  GdkDisplay* gdk = gdk_display_get_default();
  Display* gdkConnection = gdk_x11_display_get_xdisplay(gdk);
  std::fputs("GTK's trap set\n", stderr);
  gdk_x11_display_error_trap_push(gdk);
  sendTo(gdkConnection, gone);
  gdk_x11_display_error_trap_pop_ignored(gdk);
  XSync(gdkConnection, False);
  std::fputs("GTK's trap sprung\n", stderr);

  sendTo(glfwGetX11Display(), gone);
  XSync(glfwGetX11Display(), False);
  std::fputs("went on\n", stderr);
  std::fflush(nullptr);
  std::_Exit(0);
}

TEST(XErrors, OnTheWindowsConnectionOneIsLoggedAndOnGtksItGoesToGtksTrap) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(errorsOnEachConnection(), testing::ExitedWithCode(0),
              "GTK's trap set\nGTK's trap sprung\n"
              "\\[ofAppGlutWindow:warning\\] X error BadWindow \\(invalid Window parameter\\) on X_SendEvent "
              "for resource 0x[0-9a-f]+, going on\nwent on\n");
}

}  // namespace
