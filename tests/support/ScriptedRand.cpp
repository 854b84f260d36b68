/*
 * Replaces rand for the whole program: the script's values come first, then calls pass to the next
 * rand found through dynamic lookup, resolved once on first need.
 */
#include "ScriptedRand.h"

#include <dlfcn.h>

#include <cstdlib>

namespace {
std::vector<int> script;
size_t used = 0;
bool active = false;
}  // namespace

void scriptRand(const std::vector<int>& values) {
  script = values;
  used = 0;
  active = true;
}

void endRandScript() {
  active = false;
  script.clear();
}

size_t scriptedRandCalls() { return used; }

extern "C" int rand() noexcept {
  if (active && used < script.size()) return script[used++];
  static int (*libraryRand)() = reinterpret_cast<int (*)()>(dlsym(RTLD_NEXT, "rand"));
  return libraryRand();
}
