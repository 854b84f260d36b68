/*
 * mkdtemp makes a unique folder; if it fails, folder stays empty and the destructor removes
 * nothing.
 */
#include "ScratchFolder.h"

#include <stdlib.h>

#include <filesystem>

ScratchFolder::ScratchFolder() {
  char name[] = "/tmp/lumivane-test-XXXXXX";
  if (mkdtemp(name)) folder = name;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
}
