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

// Outside text (paths, addresses, library messages) may hold control characters; escaped,
// each message stays one line and the text can still be told apart byte for byte.
std::string escaped(const std::string& text) {
  static const char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const unsigned char next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    const unsigned char third = i + 2 < text.size() ? static_cast<unsigned char>(text[i + 2]) : 0;
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7f) {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else if (c == 0xc2 && next >= 0x80 && next <= 0x9f) {
      // UTF-8 of the C1 controls U+0080 to U+009F, NEL among them.
      out += "\\u00";
      out += hex[next >> 4];
      out += hex[next & 15];
      ++i;
    } else if (c == 0xe2 && next == 0x80 && (third == 0xa8 || third == 0xa9)) {
      // UTF-8 of the line and paragraph separators U+2028 and U+2029.
      out += third == 0xa8 ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += static_cast<char>(c);
    }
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
