/*
 * Sets up a fake xdg-open for the tests. The constructor makes a temporary folder holding a shell
 * script named xdg-open, plus a calls folder, and puts that folder first on PATH so that programs
 * run by name find the script. Each run of the script writes its arguments as NUL-terminated
 * strings to a file named after its process id. calls() reads those files back, and waitForCalls()
 * polls it. The destructor restores PATH and deletes the folder.
 */
#include "FakeBrowser.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

FakeBrowser::FakeBrowser() {
  std::string pattern = (fs::temp_directory_path() / "fake-browser-XXXXXX").string();
  folder = mkdtemp(pattern.data());
  fs::create_directory(folder + "/calls");
  const std::string script = folder + "/xdg-open";
  // The script writes to a .part file and then renames it, so calls() never reads a record that is
  // still being written.
  std::ofstream(script) << "#!/bin/sh\n"
                           "f=\"" << folder << "/calls/call.$$\"\n"
                           "printf '%s\\0' \"$@\" > \"$f.part\"\n"
                           "mv \"$f.part\" \"$f\"\n";
  fs::permissions(script, fs::perms::owner_all);
  const char* path = std::getenv("PATH");
  oldPath = path ? path : "";
  // The third argument 1 replaces any existing PATH; oldPath keeps the earlier value, which is ""
  // when PATH was unset.
  setenv("PATH", (folder + ":" + oldPath).c_str(), 1);
}

FakeBrowser::~FakeBrowser() {
  setenv("PATH", oldPath.c_str(), 1);
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

std::vector<std::vector<std::string>> FakeBrowser::calls() const {
  std::vector<std::vector<std::string>> all;
  // A directory iterator gives no defined order, so the lists come back in any order, not in the
  // order of the calls.
  for (const auto& entry : fs::directory_iterator(folder + "/calls")) {
    if (entry.path().extension() == ".part") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::vector<std::string> args;
    std::string arg;
    while (std::getline(in, arg, '\0')) args.push_back(arg);
    all.push_back(args);
  }
  return all;
}

// Polls every 20 ms until at least count complete calls exist; it returns false only when the
// deadline passes first.
bool FakeBrowser::waitForCalls(size_t count, double seconds) const {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (calls().size() < count) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}
