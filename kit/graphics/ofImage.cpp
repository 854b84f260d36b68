#include "ofImage.h"

#include <FreeImage.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

#include "ofGLUtils.h"
#include "ofImageEncoders.h"
#include "ofLog.h"
#include "ofPictureReaders.h"
#include "ofUtils.h"

namespace {
std::mutex freeImageMutex;
bool freeImageStarted = false;

void freeImageMessage(FREE_IMAGE_FORMAT fif, const char* message) {
  const char* format = fif == FIF_UNKNOWN ? nullptr : FreeImage_GetFormatFromFIF(fif);
  ofLogWarning("ofImage") << (format ? std::string(format) + ": " : std::string()) << message;
}

void startFreeImage() {
  std::lock_guard<std::mutex> lock(freeImageMutex);
  if (freeImageStarted) return;
  FreeImage_Initialise(FALSE);
  FreeImage_SetOutputMessage(freeImageMessage);
  freeImageStarted = true;
}

// FreeImage keeps rows bottom first and, on little-endian machines, channels as BGR(A).
void copyFromFreeImage(FIBITMAP* dib, ofPixels& out) {
  unsigned bpp = FreeImage_GetBPP(dib);
  ofImageType type = bpp == 32 ? OF_IMAGE_COLOR_ALPHA : bpp == 24 ? OF_IMAGE_COLOR : OF_IMAGE_GRAYSCALE;
  int w = static_cast<int>(FreeImage_GetWidth(dib));
  int h = static_cast<int>(FreeImage_GetHeight(dib));
  out.allocate(w, h, type);
  if (!out.isAllocated()) return;
  int c = out.getNumChannels();
  for (int y = 0; y < h; y++) {
    const BYTE* src = FreeImage_GetScanLine(dib, h - 1 - y);
    unsigned char* dst = out.getPixels() + static_cast<size_t>(y) * w * c;
    for (int x = 0; x < w; x++, src += c, dst += c) {
      if (c == 1) {
        dst[0] = src[0];
        continue;
      }
      dst[0] = src[FI_RGBA_RED];
      dst[1] = src[FI_RGBA_GREEN];
      dst[2] = src[FI_RGBA_BLUE];
      if (c == 4) dst[3] = src[FI_RGBA_ALPHA];
    }
  }
}

FIBITMAP* toFreeImage(const ofPixels& pixels) {
  int w = pixels.getWidth();
  int h = pixels.getHeight();
  int c = pixels.getNumChannels();
  FIBITMAP* dib = FreeImage_Allocate(w, h, c * 8, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK);
  if (!dib) return nullptr;
  if (c == 1) {
    RGBQUAD* palette = FreeImage_GetPalette(dib);
    for (int i = 0; i < 256; i++) {
      palette[i].rgbRed = palette[i].rgbGreen = palette[i].rgbBlue = static_cast<BYTE>(i);
    }
  }
  for (int y = 0; y < h; y++) {
    const unsigned char* src = pixels.getPixels() + static_cast<size_t>(y) * w * c;
    BYTE* dst = FreeImage_GetScanLine(dib, h - 1 - y);
    for (int x = 0; x < w; x++, src += c, dst += c) {
      if (c == 1) {
        dst[0] = src[0];
        continue;
      }
      dst[FI_RGBA_RED] = src[0];
      dst[FI_RGBA_GREEN] = src[1];
      dst[FI_RGBA_BLUE] = src[2];
      if (c == 4) dst[FI_RGBA_ALPHA] = src[3];
    }
  }
  return dib;
}

// The bitmap in a depth the format can write (a JPEG has no alpha, a GIF has a palette),
// or null when it takes none of ours. Takes dib over.
FIBITMAP* fitForFormat(FIBITMAP* dib, FREE_IMAGE_FORMAT fif) {
  // JPEG's 32 bits are CMYK, not colour with alpha.
  auto takes = [fif](unsigned bpp) {
    return FreeImage_FIFSupportsExportBPP(fif, static_cast<int>(bpp)) && !(fif == FIF_JPEG && bpp == 32);
  };
  if (takes(FreeImage_GetBPP(dib))) return dib;
  FIBITMAP* fitted = nullptr;
  if (takes(24)) {
    fitted = FreeImage_ConvertTo24Bits(dib);
  } else if (takes(32)) {
    fitted = FreeImage_ConvertTo32Bits(dib);
  } else if (takes(8)) {
    FIBITMAP* colour = FreeImage_ConvertTo24Bits(dib);
    if (colour) fitted = FreeImage_ColorQuantize(colour, FIQ_WUQUANT);
    if (colour) FreeImage_Unload(colour);
  }
  FreeImage_Unload(dib);
  return fitted;
}

// libjpeg's quality for an ofImageQualityType.
int jpegQuality(int quality) {
  switch (quality) {
    case OF_IMAGE_QUALITY_HIGH: return 75;
    case OF_IMAGE_QUALITY_MEDIUM: return 50;
    case OF_IMAGE_QUALITY_LOW: return 25;
    case OF_IMAGE_QUALITY_WORST: return 10;
    default: return 100;
  }
}

// The file's bytes in a format other than PNG and JPEG, through FreeImage. Returns the
// reason of a failure, empty on success.
std::string encodeWithFreeImage(const ofPixels& pixels, FREE_IMAGE_FORMAT fif, std::vector<unsigned char>& bytes) {
  FIBITMAP* dib = toFreeImage(pixels);
  dib = dib ? fitForFormat(dib, fif) : nullptr;
  if (!dib) return std::string(FreeImage_GetFormatFromFIF(fif)) + " cannot hold these pixels";
  FIMEMORY* memory = FreeImage_OpenMemory(nullptr, 0);
  bool encoded = FreeImage_SaveToMemory(fif, dib, memory, 0);
  FreeImage_Unload(dib);
  BYTE* data = nullptr;
  DWORD size = 0;
  if (encoded) encoded = FreeImage_AcquireMemory(memory, &data, &size) && size > 0;
  if (encoded) bytes.assign(data, data + size);
  FreeImage_CloseMemory(memory);
  return encoded ? "" : "the encoder failed";
}

bool writeAll(int fd, const BYTE* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = EIO;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

namespace fs = std::filesystem;

// As many links as the system follows in one path.
constexpr int kMaxLinks = 40;

// The file that path names once its links are followed, each relative one from the folder the
// link is in; the last need not be there yet. Empty, with the reason, when the links go round.
fs::path fileBehindLinks(fs::path path, std::string& reason) {
  for (int links = 0;; ++links) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(path, error))) return path;
    if (links == kMaxLinks) break;
    const fs::path next = fs::read_symlink(path, error);
    if (error) {
      reason = error.message();
      return {};
    }
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  reason = std::strerror(ELOOP);
  return {};
}

// A hidden name beside name, told apart by the process and attempt, no longer than limit
// bytes: a long name keeps only its start, cut between UTF-8 characters.
std::string temporaryName(const std::string& name, int attempt, size_t limit) {
  const std::string tail = "." + std::to_string(getpid()) + "." + std::to_string(attempt) + ".tmp";
  size_t keep = limit > tail.size() + 1 ? std::min(name.size(), limit - tail.size() - 1) : 0;
  while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xc0) == 0x80) --keep;
  return "." + name.substr(0, keep) + tail;
}

// Writes the file as name in the folder open as folder through a temporary file beside it,
// named inside the folder so that no path grows past the system's limit. Returns the reason
// of a failure, empty on success.
std::string writeInFolder(int folder, const std::string& name, const BYTE* data, size_t size) {
  const long nameMax = fpathconf(folder, _PC_NAME_MAX);
  const size_t limit = nameMax > 0 ? static_cast<size_t>(nameMax) : NAME_MAX;
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 100; attempt++) {
    temporary = temporaryName(name, attempt, limit);
    fd = openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return std::strerror(errno);
  }
  if (fd < 0) return std::strerror(EEXIST);

  struct stat existing;
  if (fstatat(folder, name.c_str(), &existing, 0) == 0) fchmod(fd, existing.st_mode & 07777);
  bool written = writeAll(fd, data, size);
  int writeError = written ? 0 : errno;
  if (close(fd) != 0 && written) {
    written = false;
    writeError = errno;
  }
  if (written && renameat(folder, temporary.c_str(), folder, name.c_str()) == 0) return "";
  if (written) writeError = errno;
  unlinkat(folder, temporary.c_str(), 0);
  return std::strerror(writeError);
}

// Writes the file beside its final place and moves it there only once it is whole, so a
// failed write (full disk) leaves the file that was there before. A link stays: the file it
// names is written, made when it is not there yet. Returns the reason of a failure, empty on
// success.
std::string replaceFile(const std::string& path, const BYTE* data, size_t size) {
  std::string reason;
  const fs::path target = fileBehindLinks(path, reason);
  if (!reason.empty()) return reason;
  const fs::path folderPath = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  const int folder = open(folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return std::strerror(errno);
  reason = writeInFolder(folder, target.filename().string(), data, size);
  close(folder);
  return reason;
}
}  // namespace

void ofCloseFreeImage() {
  std::lock_guard<std::mutex> lock(freeImageMutex);
  if (!freeImageStarted) return;
  FreeImage_DeInitialise();
  freeImageStarted = false;
}

ofImage_<unsigned char>::ofImage_(const ofImage_& other) : ofBaseHasTexture(other), pixels(other.pixels) {
  textureStale = true;
}

ofImage_<unsigned char>& ofImage_<unsigned char>::operator=(const ofImage_& other) {
  if (this == &other) return *this;
  pixels = other.pixels;
  texture.clear();
  textureStale = true;
  return *this;
}

bool ofImage_<unsigned char>::loadImage(const std::string& path) {
  int sourceWidth = 0, sourceHeight = 0;
  return loadImage(path, 0, sourceWidth, sourceHeight);
}

bool ofImage_<unsigned char>::loadImage(const std::string& path, int maxSide, int& sourceWidth, int& sourceHeight) {
  clear();
  sourceWidth = sourceHeight = 0;
  std::string file = ofToDataPath(path);
  std::error_code error;
  ofDecodedPicture decoded;
  if (std::filesystem::is_regular_file(file, error)) {
    // The content tells the format, never the name; anything no reader knows is refused
    // here, before a decoder sees it.
    unsigned char start[kPictureStartBytes] = {};
    std::ifstream in(file, std::ios::binary);
    in.read(reinterpret_cast<char*>(start), sizeof start);
    const size_t got = static_cast<size_t>(in.gcount());
    unsigned long long size = std::filesystem::file_size(file, error);
    const ofPictureReader* reader = ofFindPictureReader(start, got);
    if (reader && !error) decoded = reader->read(file, size, maxSide, pixels);
  }
  if (decoded.outcome == ofDecodeOutcome::failed || !pixels.isAllocated()) {
    pixels.clear();
    ofLogError("ofImage") << "Couldn't load image from " << path
                          << (decoded.refusal.empty() ? "" : ": " + decoded.refusal);
    return false;
  }
  if (decoded.outcome == ofDecodeOutcome::cutShort) {
    ofLogWarning("ofImage") << path << " ends early or is damaged: only part of the picture decoded, the rest is blank";
  }
  sourceWidth = decoded.sourceWidth;
  sourceHeight = decoded.sourceHeight;
  textureStale = true;
  return true;
}

bool ofImage_<unsigned char>::saveImage(const std::string& path, int quality, std::string* failure) {
  auto fail = [&](const std::string& reason) {
    ofLogError("ofImage") << "Couldn't save image to " << path << ": " << reason;
    if (failure) *failure = reason;
    return false;
  };
  startFreeImage();
  if (!pixels.isAllocated()) return fail("the image is empty");
  std::string file = ofToDataPath(path);
  FREE_IMAGE_FORMAT fif = FIF_UNKNOWN;
  std::error_code error;
  if (std::filesystem::is_regular_file(file, error)) fif = FreeImage_GetFileType(file.c_str(), 0);
  if (fif == FIF_UNKNOWN) fif = FreeImage_GetFIFFromFilename(file.c_str());
  if (fif == FIF_UNKNOWN || !FreeImage_FIFSupportsWriting(fif)) return fail("no image format known by that name");

  // PNG and JPEG are written directly, the rest through FreeImage.
  std::vector<unsigned char> bytes;
  std::string reason;
  if (fif == FIF_PNG) {
    if (!ofEncodePng(pixels, bytes)) reason = "not enough memory";
  } else if (fif == FIF_JPEG) {
    if (!ofEncodeJpeg(pixels, jpegQuality(quality), bytes)) reason = "the encoder failed";
  } else {
    reason = encodeWithFreeImage(pixels, fif, bytes);
  }
  if (reason.empty()) reason = replaceFile(file, bytes.data(), bytes.size());
  if (!reason.empty()) return fail(reason);
  return true;
}

void ofImage_<unsigned char>::setFromPixels(const ofPixels& source) {
  pixels = source;
  textureStale = true;
}

void ofImage_<unsigned char>::resize(int width, int height) {
  if (!pixels.isAllocated()) return;
  if (width <= 0 || height <= 0) {
    ofLogError("ofImage") << "resize(): " << width << " x " << height << " is no size";
    return;
  }
  startFreeImage();
  FIBITMAP* dib = toFreeImage(pixels);
  FIBITMAP* scaled = dib ? FreeImage_Rescale(dib, width, height, FILTER_BILINEAR) : nullptr;
  if (dib) FreeImage_Unload(dib);
  if (!scaled) {
    ofLogError("ofImage") << "resize(): couldn't scale the picture to " << width << " x " << height;
    return;
  }
  copyFromFreeImage(scaled, pixels);
  FreeImage_Unload(scaled);
  textureStale = true;
}

void ofImage_<unsigned char>::clear() {
  pixels.clear();
  texture.clear();
  textureStale = false;
}

float ofImage_<unsigned char>::getWidth() const { return static_cast<float>(pixels.getWidth()); }

float ofImage_<unsigned char>::getHeight() const { return static_cast<float>(pixels.getHeight()); }

unsigned char* ofImage_<unsigned char>::getPixels() { return pixels.getPixels(); }

ofPixels& ofImage_<unsigned char>::getPixelsRef() { return pixels; }

void ofImage_<unsigned char>::draw(float x, float y, float w, float h) { getTextureReference().draw(x, y, w, h); }

ofTexture& ofImage_<unsigned char>::getTextureReference() {
  if (textureStale) {
    textureStale = false;
    texture.clear();
    if (pixels.isAllocated()) {
      int format = ofGetGlInternalFormat(pixels);
      texture.allocate(pixels.getWidth(), pixels.getHeight(), format, true);
      if (texture.isAllocated()) texture.loadData(pixels.getPixels(), pixels.getWidth(), pixels.getHeight(), format);
    }
  }
  return texture;
}
