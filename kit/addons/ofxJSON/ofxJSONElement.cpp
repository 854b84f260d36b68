/*
 * Loads JSON text from a web address or a local file and parses it into the element itself. open
 * picks the source and hands the text to parse, which reads one whole value and replaces the
 * element's contents, or leaves it null on failure.
 */
#include "ofxJSONElement.h"

#include <exception>
#include <fstream>
#include <memory>
#include <sstream>

#include "ofLog.h"
#include "ofURLFileLoader.h"
#include "ofUtils.h"

namespace {
bool isWebAddress(const std::string& address) {
  const std::string lower = ofToLower(address);
  return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
}

// A file that cannot be opened gives empty text, just as an empty file does.
std::string readFile(const std::string& path) {
  std::ifstream in(ofToDataPath(path), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}
}  // namespace

bool ofxJSONElement::open(const std::string& address) {
  std::string text;
  if (isWebAddress(address)) {
    text = ofLoadURL(address);
  } else {
    text = readFile(address);
    if (text.empty()) {
      ofLog(OF_LOG_ERROR, "ofxJSONElement", "Could not load file " + address);
      return false;
    }
  }
  if (!parse(text)) {
    ofLog(OF_LOG_WARNING, "ofxJSONElement", "Unable to parse " + address);
    return false;
  }
  return true;
}

bool ofxJSONElement::parse(const std::string& text) {
  Json::CharReaderBuilder builder;
  // Trailing content after the value, as in "{} {}", makes parsing fail.
  builder["failIfExtra"] = true;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value value;
  std::string errors;
  bool parsed = false;
  // jsoncpp throws on some documents (nesting beyond its stack limit, for one): a failure
  // like any other.
  try {
    parsed = reader->parse(text.data(), text.data() + text.size(), &value, &errors);
  } catch (const std::exception&) {
    parsed = false;
  }
  // The element becomes the parsed value, or null on failure, never a partial result.
  Json::Value::operator=(parsed ? std::move(value) : Json::Value());
  return parsed;
}
