/*
 * Keeps a folder path relative to the data root and the sorted names read from it; listDir fills
 * the names that numFiles and getPath index.
 */
#include "ofDirectory.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "ofUtils.h"

void ofDirectory::open(const std::string& folder) {
  path = folder;
  names.clear();
}

int ofDirectory::listDir() {
  names.clear();
  std::error_code error;
  std::filesystem::directory_iterator entries(ofToDataPath(path), error);
  if (error) return 0;
  for (const auto& entry : entries) {
    std::string name = entry.path().filename().string();
    if (!name.empty() && name[0] != '.') names.push_back(name);
  }
  // Byte-wise order, so "B.wav" sorts before "a.wav".
  std::sort(names.begin(), names.end());
  return numFiles();
}

int ofDirectory::numFiles() const { return static_cast<int>(names.size()); }

std::string ofDirectory::getPath(int i) const {
  if (i < 0 || i >= numFiles()) return "";
  // Path "sounds" and name "a.wav" give "sounds/a.wav"; with "sounds/" or an empty path no slash
  // is added.
  if (path.empty() || path.back() == '/') return path + names[static_cast<size_t>(i)];
  return path + "/" + names[static_cast<size_t>(i)];
}
