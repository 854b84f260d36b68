#pragma once
// A stand-in xdg-open placed first on PATH: each call writes its arguments to a file of its own.
#include <string>
#include <vector>

class FakeBrowser {
public:
  FakeBrowser();
  ~FakeBrowser();
  FakeBrowser(const FakeBrowser&) = delete;
  FakeBrowser& operator=(const FakeBrowser&) = delete;

  // The arguments of every call so far, one list per call.
  std::vector<std::vector<std::string>> calls() const;
  bool waitForCalls(size_t count, double seconds) const;

private:
  std::string folder;
  std::string oldPath;
};
