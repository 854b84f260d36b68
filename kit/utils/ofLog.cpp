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

// Lines come from the main, audio and version-check threads; keep each whole.
std::mutex& logMutex() {
  static std::mutex m;
  return m;
}
}  // namespace

std::string ofLogLine(ofLogLevel level, const std::string& module, const std::string& message) {
  std::string line = "[";
  if (module != "OF" && !module.empty()) line += module + ":";
  line += levelName(level);
  line += "] ";
  line += message;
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
