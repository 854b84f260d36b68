/*
 * Makes a unique folder with mkdtemp on construction, throwing if it cannot, and removes it with
 * its contents on destruction, ignoring removal errors.
 */
#include "TempDir.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

TempDir::TempDir()
    : path([] {
        char pattern[] = "/tmp/lumivane-test-XXXXXX";
        if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
        return std::string(pattern);
      }()) {}

TempDir::~TempDir() {
  std::error_code error;
  std::filesystem::remove_all(path, error);
}

std::string TempDir::file(const std::string& name) const { return path + "/" + name; }
