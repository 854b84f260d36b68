#pragma once
#include <string>

// A text message between parts of the program.
class ofMessage {
public:
  explicit ofMessage(const std::string& message = "") : message(message) {}
  std::string message;
};
