/*
 * Resolves the path under the data root once and checks whether it exists; mode and binary are
 * ignored.
 */
#include "ofFile.h"

#include <filesystem>
#include <system_error>

#include "ofUtils.h"

ofFile::ofFile(const std::string& path, Mode, bool) : resolved(path.empty() ? path : ofToDataPath(path)) {}

bool ofFile::exists() const {
  // An empty path is never resolved and never exists.
  if (resolved.empty()) return false;
  std::error_code error;
  return std::filesystem::exists(resolved, error);
}
