#include "ofXErrors.h"

#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3.h>
#include <GLFW/glfw3native.h>

#include <cstdio>
#include <string>

#include "ofLog.h"

namespace {
Display* windowDisplay = nullptr;
XErrorHandler earlierHandler = nullptr;

// The request's name as Xlib's error database has it (core requests), else its codes.
std::string requestName(Display* display, const XErrorEvent& error) {
  const std::string code = std::to_string(error.request_code);
  char name[128] = "";
  XGetErrorDatabaseText(display, "XRequest", code.c_str(), "", name, sizeof name);
  return name[0] ? name : "request " + code + "." + std::to_string(error.minor_code);
}

// Only Xlib's local tables are read here: a handler must not talk to the server.
int onXError(Display* display, XErrorEvent* error) {
  if (display != windowDisplay) return earlierHandler(display, error);
  char text[256] = "";
  XGetErrorText(display, error->error_code, text, sizeof text);
  char id[32];
  std::snprintf(id, sizeof id, "0x%lx", error->resourceid);
  ofLogWarning("ofAppGlutWindow") << "X error " << text << " on " << requestName(display, *error)
                                  << " for resource " << id << ", going on";
  return 0;
}

void install() {
  // XSetErrorHandler never answers null: with none set it gives Xlib's default.
  const XErrorHandler before = XSetErrorHandler(onXError);
  if (before != onXError) earlierHandler = before;
}
}  // namespace

void ofHandleXErrors() {
  windowDisplay = glfwGetX11Display();
  install();
}

void ofHandleXErrorsAgain() {
  if (windowDisplay) install();
}
