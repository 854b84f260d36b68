#include "ofLog.h"

#include <cstdio>
#include <mutex>

namespace {
const char* levelName(ofLogLevel level) {
  switch (level) {
    case OF_LOG_VERBOSE: return "verbose";
    case OF_LOG_NOTICE: return "notice";
    case OF_LOG_WARNING: return "warning";
    case OF_LOG_ERROR: return "error";
    case OF_LOG_FATAL_ERROR: return "fatal error";
  }
  return "notice";
}

// The code point of the well-formed UTF-8 character at text[at] and its length in bytes;
// length 0 when the byte there starts none (stray, overlong, surrogate, past U+10FFFF, cut).
struct Utf8Unit {
  char32_t point = 0;
  size_t length = 0;
};

Utf8Unit utf8At(const std::string& text, size_t at) {
  const unsigned char c = static_cast<unsigned char>(text[at]);
  if (c < 0x80) return {c, 1};
  // The lead byte gives the length, its own bits of the code point, and the least code
  // point that needs that length (anything below is an overlong form).
  size_t length = 0;
  char32_t point = 0, least = 0;
  if (c >= 0xc2 && c <= 0xdf) {
    length = 2;
    point = c & 0x1f;
    least = 0x80;
  } else if (c >= 0xe0 && c <= 0xef) {
    length = 3;
    point = c & 0x0f;
    least = 0x800;
  } else if (c >= 0xf0 && c <= 0xf4) {
    length = 4;
    point = c & 0x07;
    least = 0x10000;
  } else {
    return {};
  }
  if (at + length > text.size()) return {};
  for (size_t k = 1; k < length; ++k) {
    const unsigned char next = static_cast<unsigned char>(text[at + k]);
    if ((next & 0xc0) != 0x80) return {};
    point = point << 6 | (next & 0x3f);
  }
  if (point < least || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff)) return {};
  return {point, length};
}

// Characters that are valid but would break the line or turn the words around it: the C1
// controls (NEL among them), the line and paragraph separators, and the direction marks,
// embeddings, overrides and isolates.
bool shownEscaped(char32_t point) {
  return (point >= 0x80 && point <= 0x9f) || point == 0x2028 || point == 0x2029 || point == 0x061c ||
         point == 0x200e || point == 0x200f || (point >= 0x202a && point <= 0x202e) ||
         (point >= 0x2066 && point <= 0x2069);
}

// Outside text (paths, addresses, library messages, a service's answer) may hold control
// characters, direction controls or bytes that are not UTF-8: escaped, each message stays
// one line, reads in the order it is written, and can still be told apart byte for byte.
std::string escaped(const std::string& text) {
  static const char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const Utf8Unit unit = utf8At(text, i);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7f || unit.length == 0) {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else if (shownEscaped(unit.point)) {
      out += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out += hex[(unit.point >> shift) & 15];
    } else {
      out.append(text, i, unit.length);
    }
    i += unit.length == 0 ? 1 : unit.length;
  }
  return out;
}

// Lines come from the main, audio and version-check threads; keep each whole.
std::mutex& logMutex() {
  static std::mutex m;
  return m;
}
}  // namespace

std::string ofEscapedText(const std::string& text) { return escaped(text); }

std::string ofLogLine(ofLogLevel level, const std::string& module, const std::string& message) {
  std::string line = "[";
  if (module != "OF" && !module.empty()) line += escaped(module) + ":";
  line += levelName(level);
  line += "] ";
  line += escaped(message);
  return line;
}

void ofLog(ofLogLevel level, const std::string& module, const std::string& message) {
  std::string line = ofLogLine(level, module, message) + "\n";
  FILE* out = level >= OF_LOG_ERROR ? stderr : stdout;
  std::lock_guard<std::mutex> lock(logMutex());
  std::fputs(line.c_str(), out);
  std::fflush(out);
}

void ofLog(ofLogLevel level, const std::string& message) { ofLog(level, "OF", message); }

ofLogStream::ofLogStream(ofLogLevel level, const std::string& module) : level(level), module(module) {}

ofLogStream::~ofLogStream() { ofLog(level, module, text.str()); }
