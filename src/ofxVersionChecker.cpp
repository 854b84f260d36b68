#include "ofxVersionChecker.h"

#include <thread>

#include "ofLaunchBrowser.h"
#include "ofxJSONElement.h"
#include "ofxYesNoAlert.h"

ofxVersionChecker::~ofxVersionChecker() {
  // The thread is never joined and may still wait for the service or the user; once it has
  // its copies it never touches the checker again.
  while (isThreadRunning() && !textsCopied) std::this_thread::yield();
}

void ofxVersionChecker::checkVersion(const std::string& appId, const std::string& currentVersion) {
  if (isThreadRunning()) return;
  this->currentVersion = currentVersion;
  this->appId = appId;
  startThread(false, false);
}

std::string ofxVersionChecker::documentAddress(const std::string& appId) {
  return std::string(LUMIVANE_VERSION_SERVICE_URL) + "/api/appversions/" + appId + ".inf";
}

std::string ofxVersionChecker::updatePage(const std::string& appId) {
  // Byte by byte, A to Z only, whatever the locale.
  std::string lower = appId;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return std::string(LUMIVANE_SITE_URL) + "/works/" + lower + "/update/";
}

void ofxVersionChecker::threadedFunction() {
  const std::string running = currentVersion;
  const std::string id = appId;
  textsCopied = true;

  ofThread::sleep(1000);
  ofxJSONElement json;
  if (!json.open(documentAddress(id))) return;
  // Only an object has members; anything else ends the check like any other failure.
  const Json::Value& document = json;
  if (!document.isObject()) return;
  const Json::Value& announced = document["VERSION"];
  // A number, an array or an object has no text form.
  if (!(announced.isString() || announced.isBool() || announced.isNull())) return;
  const std::string version = announced.asString();
  if (version.empty() || version == running) return;
  const std::string message = "There is a new version (" + version +
                              ") of Lumivane available.\n\nWould you like to visit Quorbit website and view the update now?";
  if (!ofxYesNoAlert("New version available", message)) return;
  ofLaunchBrowser(updatePage(id));
}
