#pragma once
// Asks the maker's version service, once and in the background, which version is on offer;
// when it differs from the running one, offers to open the update page in the browser.
#include <atomic>
#include <string>

#include "ofThread.h"

class ofxVersionChecker : public ofThread {
public:
  ofxVersionChecker() = default;
  // Does not wait for the check; it holds the checker only until the thread has copied the texts.
  ~ofxVersionChecker() override;

  // Starts the check on the checker's own thread and returns at once.
  void checkVersion(const std::string& appId, const std::string& currentVersion);

  // The version document's address and the update page's address for an application.
  static std::string documentAddress(const std::string& appId);
  static std::string updatePage(const std::string& appId);

  std::string currentVersion;
  std::string appId;

protected:
  void threadedFunction() override;

private:
  // Set by the thread once it holds its own copies of the two texts.
  std::atomic<bool> textsCopied{false};
};
