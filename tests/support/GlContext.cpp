/*
 * Makes and checks the shared GL context. ensure() builds one function-local static Window on its
 * first call. The Window sets the GLFW error callback, checks DISPLAY, starts GLFW, opens a hidden
 * double-buffered 2.1 window, makes it current and starts GLEW. The first failure is kept as text,
 * and every later ensure() returns that same text without trying again. GlTest::SetUp needs
 * ensure() to succeed before it resets the state with useWindow() and clears; TearDown checks
 * glGetError.
 */
#include "GlContext.h"

#include <GLFW/glfw3.h>

#include <cstdlib>

#include "ofGLUtils.h"

namespace {
std::string glfwFailure;

// Keeps the latest GLFW error description, so the failing step can report it right after the call.
void recordGlfwError(int, const char* description) { glfwFailure = description; }

struct Window {
  GLFWwindow* window = nullptr;
  std::string failure;

  Window() {
    glfwSetErrorCallback(recordGlfwError);
    if (!std::getenv("DISPLAY")) {
      failure = "no DISPLAY: GL tests need an X display (scripts/test starts Xvfb)";
      return;
    }
    if (!glfwInit()) {
      failure = "glfwInit failed: " + glfwFailure;
      return;
    }
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);
    glfwWindowHint(GLFW_DOUBLEBUFFER, GLFW_TRUE);
    glfwWindowHint(GLFW_ALPHA_BITS, 8);
    glfwWindowHint(GLFW_DEPTH_BITS, 24);
    window = glfwCreateWindow(GlContext::width, GlContext::height, "gl tests", nullptr, nullptr);
    if (!window) {
      failure = "no GL window: " + glfwFailure;
      return;
    }
    glfwMakeContextCurrent(window);
    glewExperimental = GL_TRUE;
    GLenum glew = glewInit();
    if (glew != GLEW_OK) {
      failure = std::string("glewInit failed: ") + reinterpret_cast<const char*>(glewGetErrorString(glew));
      return;
    }
    // GLEW may leave an error from probing extensions.
    while (glGetError() != GL_NO_ERROR) {
    }
  }

  ~Window() {
    if (window) glfwDestroyWindow(window);
    glfwTerminate();
  }
};
}  // namespace

std::string GlContext::ensure() {
  // A static local is built once and destroyed at program exit, which destroys the window and
  // terminates GLFW.
  static Window window;
  return window.failure;
}

void GlContext::useWindow() {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDrawBuffer(GL_BACK);
  glReadBuffer(GL_BACK);
  glViewport(0, 0, width, height);
  ofSetupScreenPerspective(width, height, OF_ORIENTATION_DEFAULT, true);
  glColor4f(1, 1, 1, 1);
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_TEXTURE_RECTANGLE_ARB);
}

std::array<int, 4> GlContext::windowPixel(int x, int y) {
  unsigned char rgba[4] = {0, 0, 0, 0};
  GLint previous = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // GL counts rows from the bottom, so the top-left y is flipped: y = 0 reads row 239 of the
  // 240-row window.
  glReadPixels(x, height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  // Restores the earlier read framebuffer, so a test that has its own framebuffer bound keeps it.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
  return {rgba[0], rgba[1], rgba[2], rgba[3]};
}

void GlTest::SetUp() {
  std::string failure = GlContext::ensure();
  // A failed ASSERT in SetUp stops the test before its body runs.
  ASSERT_TRUE(failure.empty()) << failure;
  GlContext::useWindow();
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void GlTest::TearDown() {
  // Without a context there is no GL state to query, and SetUp has already failed the test.
  if (!GlContext::ensure().empty()) return;
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
