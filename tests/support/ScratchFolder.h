#pragma once
// A fresh folder under /tmp for one test, removed with everything in it at the end.
#include <string>

class ScratchFolder {
public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  std::string path(const std::string& name) const { return folder + "/" + name; }

  std::string folder;
};
