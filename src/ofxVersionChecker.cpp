#include "ofxVersionChecker.h"

#include <cstdio>
#include <thread>

#include "ofLaunchBrowser.h"
#include "ofxJSONElement.h"
#include "ofxYesNoAlert.h"

namespace {
// Characters of the announced text shown in the question at most: a longer text is cut there.
const size_t shownLimit = 64;

// Length of the UTF-8 sequence at text[i], or 0 when the bytes there are not UTF-8.
size_t sequenceLength(const std::string& text, size_t i) {
  auto byte = [&](size_t k) { return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u; };
  const unsigned c = byte(i);
  if (c < 0x80) return 1;
  size_t length = 0;
  unsigned low = 0x80, high = 0xBF;  // range of the second byte
  if (c >= 0xC2 && c <= 0xDF) length = 2;
  else if (c == 0xE0) length = 3, low = 0xA0;
  else if (c == 0xED) length = 3, high = 0x9F;
  else if (c >= 0xE1 && c <= 0xEF) length = 3;
  else if (c == 0xF0) length = 4, low = 0x90;
  else if (c >= 0xF1 && c <= 0xF3) length = 4;
  else if (c == 0xF4) length = 4, high = 0x8F;
  else return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (size_t k = 2; k < length; ++k)
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  return length;
}

std::string escaped(const char* format, unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// One character as the question shows it: control characters and line separators as
// visible escapes, the backslash doubled so that an escape cannot be faked, a byte that
// is not UTF-8 as its value. Printable characters stand as they are.
std::string shownCharacter(const std::string& text, size_t at, size_t length) {
  const unsigned c = static_cast<unsigned char>(text[at]);
  if (length == 0) return escaped("\\x%02x", c);
  if (length == 1) {
    switch (c) {
      case '\\': return "\\\\";
      case '\0': return "\\0";
      case '\t': return "\\t";
      case '\n': return "\\n";
      case '\r': return "\\r";
      default: return c < 0x20 || c == 0x7F ? escaped("\\x%02x", c) : text.substr(at, 1);
    }
  }
  const unsigned second = static_cast<unsigned char>(text[at + 1]);
  if (c == 0xC2 && second < 0xA0) return escaped("\\u%04x", second);  // U+0080 to U+009F
  if (length == 3 && c == 0xE2 && second == 0x80) {
    const unsigned third = static_cast<unsigned char>(text[at + 2]);
    if (third == 0xA8 || third == 0xA9) return escaped("\\u%04x", 0x2000 + third - 0x80);  // U+2028, U+2029
  }
  return text.substr(at, length);
}

// The announced text as the question shows it, with the escapes above, cut after 64 shown
// characters (an escape counts with all its characters and is never split) and then given
// an ellipsis, so that the question always fits the screen. Only the question uses it: the
// comparison takes the whole text.
std::string shownVersion(const std::string& version) {
  std::string shown;
  size_t count = 0;
  for (size_t i = 0; i < version.size();) {
    const size_t length = sequenceLength(version, i);
    const std::string piece = shownCharacter(version, i, length);
    size_t characters = 0;
    for (char b : piece) characters += (static_cast<unsigned char>(b) & 0xC0) != 0x80;
    if (count + characters > shownLimit) return shown + "\u2026";
    shown += piece;
    count += characters;
    i += length == 0 ? 1 : length;
  }
  return shown;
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
