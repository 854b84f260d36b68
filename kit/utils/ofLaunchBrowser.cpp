#include "ofLaunchBrowser.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <system_error>
#include <thread>

#include "ofLog.h"
#include "ofUtils.h"

extern char** environ;

namespace {
// The check ignores case, and a bare scheme with nothing after it is refused.
bool isWebAddress(const std::string& url) {
  const std::string lower = ofToLower(url);
  for (const char* scheme : {"http://", "https://"}) {
    const size_t n = std::strlen(scheme);
    if (lower.size() > n && lower.compare(0, n, scheme) == 0) return true;
  }
  return false;
}
}  // namespace

void ofLaunchBrowser(const std::string& url) {
  if (!isWebAddress(url)) {
    ofLog(OF_LOG_ERROR, "ofLaunchBrowser", "not a web address, not opened: " + url);
    return;
  }
  std::string program = "xdg-open";
  char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
  pid_t pid = 0;
  // posix_spawnp looks xdg-open up on PATH and passes along the current environment.
  const int error = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
  if (error != 0) {
    ofLog(OF_LOG_ERROR, "ofLaunchBrowser", std::string("could not start xdg-open: ") + std::strerror(error));
    return;
  }
  // Reap the child when it ends, so that no zombie stays behind; nobody waits for this.
  try {
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
  } catch (const std::system_error& e) {
    ofLog(OF_LOG_ERROR, "ofLaunchBrowser", std::string("xdg-open left unreaped: ") + e.what());
  }
}
