// Options of the sanitizer build (LUMIVANE_SANITIZE), compiled into every test program, so
// that they hold when the build lists the tests as when CTest runs them.
extern "C" const char* __asan_default_options() {
  // alloc_dealloc_mismatch=0: FreeImage, as Debian builds it, frees with free() what it
  // allocated with new when it shuts down at exit; the picture library's own mismatch.
  // detect_leaks=0: the leak checker is not run. What it reports comes from the libraries
  // under the kit (RtAudio's PulseAudio device listing, Mesa's driver unloaded at exit, GTK
  // and fontconfig), and from the stage's set-up arrays, which are never freed.
  return "alloc_dealloc_mismatch=0:detect_leaks=0";
}

extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1"; }
