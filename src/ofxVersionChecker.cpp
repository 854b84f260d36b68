#include "ofxVersionChecker.h"

#include <thread>

#include "ofLaunchBrowser.h"
#include "ofLog.h"
#include "ofxJSONElement.h"
#include "ofxYesNoAlert.h"

namespace {
// Characters of the announced text shown in the question at most: a longer text is cut there.
const size_t shownLimit = 64;

// Bytes of the escape or the UTF-8 character at text[at] of an escaped text.
size_t unitLength(const std::string& text, size_t at) {
  const unsigned char c = static_cast<unsigned char>(text[at]);
  if (c == '\\') {
    const char kind = at + 1 < text.size() ? text[at + 1] : '\\';
    return kind == 'x' ? 4 : kind == 'u' ? 6 : 2;
  }
  const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
  for (size_t k = 1; k < length; ++k)
    if (at + k >= text.size() || (static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return k;
  return length;
}

// The announced text as the question shows it: control characters escaped as in log lines,
// cut after 64 shown characters (an escape counts with all its characters and is never
// split) and then given an ellipsis, so that the question always fits the screen. Only the
// question uses it: the comparison takes the whole text.
std::string shownVersion(const std::string& version) {
  const std::string escaped = ofEscapedText(version);
  size_t count = 0;
  for (size_t i = 0; i < escaped.size();) {
    const size_t length = unitLength(escaped, i);
    const size_t characters = escaped[i] == '\\' ? length : 1;
    if (count + characters > shownLimit) return escaped.substr(0, i) + "\u2026";
    count += characters;
    i += length;
  }
  return escaped;
}
}  // namespace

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
  const std::string message = "There is a new version (" + shownVersion(version) +
                              ") of Lumivane available.\n\nWould you like to visit Quorbit website and view the update now?";
  if (!ofxYesNoAlert("New version available", message)) return;
  ofLaunchBrowser(updatePage(id));
}
