/*
 * Keeps the data root, a start time that can be held at a set value, and small path and text
 * helpers, all in unlocked globals.
 */
#include "ofUtils.h"

#include "ofLog.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>

namespace {
std::string dataRoot = "data/";
std::chrono::steady_clock::time_point startTime = std::chrono::steady_clock::now();
bool clockHeld = false;
float heldTime = 0;
}  // namespace

std::string ofExecutableFolder() {
  char buffer[PATH_MAX];
  // readlink writes no terminating null, so the string is built from its length n.
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  if (n <= 0) return "./";
  std::string path(buffer, static_cast<size_t>(n));
  // Keeps everything up to and including the last slash: "/opt/app/run" gives "/opt/app/".
  return path.substr(0, path.find_last_of('/') + 1);
}

void ofSetDataPathRoot(const std::string& root) {
  // Without it, relative paths resolve from the current folder.
  if (chdir(ofExecutableFolder().c_str()) != 0) ofLog(OF_LOG_WARNING, "cannot enter the program's folder");
  dataRoot = root;
  // "assets" becomes "assets/"; an empty root stays empty, so relative paths are then used as
  // given.
  if (!dataRoot.empty() && dataRoot.back() != '/') dataRoot += '/';
}

std::string ofToDataPath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  return dataRoot + path;
}

float ofGetElapsedTimef() {
  if (clockHeld) return heldTime;
  std::chrono::duration<double> d = std::chrono::steady_clock::now() - startTime;
  return static_cast<float>(d.count());
}

void ofSetElapsedTimef(float seconds) {
  clockHeld = true;
  heldTime = seconds;
}

void ofResetElapsedTimeCounter() {
  clockHeld = false;
  startTime = std::chrono::steady_clock::now();
}

std::string ofToLower(const std::string& text) {
  std::string out = text;
  // Passing unsigned char keeps bytes above 127 out of the negative values that tolower does not
  // accept.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}
