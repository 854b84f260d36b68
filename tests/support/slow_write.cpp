// Preloaded into the program by end-to-end tests, so that they can act while a save is being
// written: writes to files in the folder LUMIVANE_SLOW_FOLDER go 4 KiB at a time, 20 ms
// apart, and the first of them creates the file LUMIVANE_SLOW_STARTED.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {
bool inSlowFolder(int fd, const char* folder) {
  char link[64], target[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t length = readlink(link, target, sizeof target - 1);
  if (length <= 0) return false;
  target[length] = '\0';
  const size_t folderLength = std::strlen(folder);
  return std::strncmp(target, folder, folderLength) == 0 && target[folderLength] == '/';
}
}  // namespace

extern "C" ssize_t write(int fd, const void* data, size_t size) {
  using Write = ssize_t (*)(int, const void*, size_t);
  static const Write real = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "write"));
  static const char* folder = std::getenv("LUMIVANE_SLOW_FOLDER");
  static bool started = false;
  if (folder == nullptr || !inSlowFolder(fd, folder)) return real(fd, data, size);
  if (!started) {
    started = true;
    if (const char* mark = std::getenv("LUMIVANE_SLOW_STARTED")) close(open(mark, O_WRONLY | O_CREAT, 0644));
  }
  const timespec pause = {0, 20 * 1000 * 1000};
  nanosleep(&pause, nullptr);
  return real(fd, data, size < 4096 ? size : 4096);
}
