// Saves a 2880 x 1080 picture of noise as PNG to the path given, with the address space
// limited to what the process has mapped by then and the MiB given to spare; without them,
// unlimited. A process of its own: the heap it starts with holds nothing free that the limit
// would not count. Exits 0 once the save has returned; the save's log says how it went.
#include <FreeImage.h>
#include <sys/resource.h>

#include <fstream>
#include <string>

#include "ofImage.h"

namespace {
// The bytes of address space the process has mapped.
rlim_t addressSpaceInUse() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
  }
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) return 64;
  ofPixels pixels;
  pixels.allocate(2880, 1080, OF_IMAGE_COLOR_ALPHA);
  unsigned seed = 5;
  for (size_t i = 0; i < size_t(2880) * 1080 * 4; ++i) {
    seed = seed * 1103515245u + 12345u;
    pixels.getPixels()[i] = static_cast<unsigned char>(seed >> 23);
  }
  ofImage image;
  image.setFromPixels(pixels);
  pixels.clear();
  // FreeImage's tables are made before the limit, as they are long before any save.
  FreeImage_Initialise(FALSE);
  if (argc == 3) {
    struct rlimit limit;
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = addressSpaceInUse() + (std::stoull(argv[2]) << 20);
    if (setrlimit(RLIMIT_AS, &limit) != 0) return 65;
  }
  image.saveImage(argv[1]);
  return 0;
}
