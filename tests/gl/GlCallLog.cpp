/*
 * Replaces glGenTextures and glDeleteTextures with wrappers that forward to the next definition
 * found through dlsym. While logging is on, each name is written to standard error. Generated
 * names are logged after the real call, once they exist, and deleted names before it, while they
 * are still valid.
 */
#include "GlCallLog.h"

#include <dlfcn.h>

#include <cstdio>

#include "ofConstants.h"

namespace {
bool logging = false;

template <class F> F next(const char* name) { return reinterpret_cast<F>(dlsym(RTLD_NEXT, name)); }

void logNames(const char* call, GLsizei n, const GLuint* names) {
  if (!logging) return;
  for (GLsizei i = 0; i < n; ++i) std::fprintf(stderr, "[gl] %s %u\n", call, names[i]);
  // Flushed so the lines keep their order among other standard-error output.
  std::fflush(stderr);
}
}  // namespace

void logTextureCalls(bool on) { logging = on; }

extern "C" void glGenTextures(GLsizei n, GLuint* textures) {
  // Looked up once, on the first call.
  static auto real = next<void (*)(GLsizei, GLuint*)>("glGenTextures");
  real(n, textures);
  logNames("glGenTextures", n, textures);
}

extern "C" void glDeleteTextures(GLsizei n, const GLuint* textures) {
  static auto real = next<void (*)(GLsizei, const GLuint*)>("glDeleteTextures");
  logNames("glDeleteTextures", n, textures);
  real(n, textures);
}
