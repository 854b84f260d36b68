#pragma once
// A JSON value with loaders; a new element is the null value.
#include <json/json.h>

#include <string>

class ofxJSONElement : public Json::Value {
public:
  ofxJSONElement() = default;

  // An http or https address is fetched with ofLoadURL; anything else is a local file
  // (a relative path is taken under the data root). True when the text parsed as JSON;
  // otherwise logs "Unable to parse " and the address, and the element is left null.
  bool open(const std::string& address);
  // Parses text into the element; false (and null) when it is not one whole JSON value or
  // the parser gives up on it. Neither call throws.
  bool parse(const std::string& text);
};
