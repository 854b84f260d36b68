// Options of the sanitizer build (LUMIVANE_SANITIZE), compiled into every test program, so
// that they hold when the build lists the tests as when CTest runs them.
extern "C" const char* __asan_default_options() {
  // FreeImage, as Debian builds it, frees with free() what it allocated with new when it
  // shuts down at exit: the picture library's own mismatch, the one finding let pass.
  return "alloc_dealloc_mismatch=0";
}

extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1"; }
