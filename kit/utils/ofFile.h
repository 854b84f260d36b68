#pragma once
// A file named by a path under the data root.
#include <string>

class ofFile {
public:
  enum Mode { Reference, ReadOnly, WriteOnly, ReadWrite, Append };

  // The path is taken relative to the data root (ofToDataPath). The file is only named
  // here: nothing is opened, so a missing file brings no message.
  ofFile(const std::string& path, Mode mode = ReadOnly, bool binary = true);

  // True when the path names an existing entry.
  bool exists() const;

private:
  std::string resolved;
};
