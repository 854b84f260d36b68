// libFuzzer target of the load behind a dropped picture: each input, as a file, through
// ofImage::loadImage with the longest side the program asks for. A result other than the
// one loadImage claims aborts; crashes, hangs and memory blow-ups are libFuzzer's to catch.
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "PictureClaims.h"

namespace {
constexpr int kMaxSide = 1344;

int memoryFile = -1;
std::string memoryPath;
FILE* report = nullptr;

// The file lives in memory and is opened by its /proc name, as any path would be.
void writeInput(const uint8_t* data, size_t size) {
  if (ftruncate(memoryFile, 0) != 0) std::abort();
  for (size_t done = 0; done < size;) {
    ssize_t n = pwrite(memoryFile, data + done, size - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) std::abort();
    done += static_cast<size_t>(n);
  }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  memoryFile = memfd_create("picture", MFD_CLOEXEC);
  if (memoryFile < 0) {
    std::perror("memfd_create");
    std::abort();
  }
  memoryPath = "/proc/self/fd/" + std::to_string(memoryFile);
  // The kit logs a line for every refused or damaged file on stdout or stderr. In glibc
  // those are plain variables: pointed at /dev/null they quiet the kit, while libFuzzer,
  // which took the stream before, and the sanitizers, which write to descriptor 2, still
  // report.
  report = stderr;
  FILE* quiet = std::fopen("/dev/null", "w");
  if (!quiet) std::abort();
  stdout = quiet;
  stderr = quiet;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  writeInput(data, size);
  ofImage image;
  // loadImage must set both, on failure too.
  int sourceWidth = -1, sourceHeight = -1;
  bool loaded = image.loadImage(memoryPath, kMaxSide, sourceWidth, sourceHeight);
  std::string broken = brokenPictureClaim(loaded, image, kMaxSide, sourceWidth, sourceHeight);
  if (!broken.empty()) {
    std::fprintf(report, "picture_load_fuzzer: %s\n", broken.c_str());
    std::fflush(report);
    std::abort();
  }
  return 0;
}
