#pragma once
// What the update check's reading of outside text claims, checked alike by the fuzz target
// and by the test that replays its corpus: ofReadHttpAnswer gives a bounded body or a reason,
// and ofEscapedText shows any text on one line, free of controls, in the order it is
// written, and so that the text can be told back byte for byte.
#include <sstream>
#include <string>

#include "ofLog.h"
#include "ofURLFileLoader.h"

namespace answer_claims {
inline int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

inline void appendUtf8(std::string& out, unsigned point) {
  if (point < 0x80) {
    out += static_cast<char>(point);
  } else if (point < 0x800) {
    out += static_cast<char>(0xc0 | point >> 6);
    out += static_cast<char>(0x80 | (point & 0x3f));
  } else {
    out += static_cast<char>(0xe0 | point >> 12);
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (point & 0x3f));
  }
}

// The text an escaped text was made from, or why it cannot have been made by the escaping.
inline bool unescape(const std::string& shown, std::string& text, std::string& why) {
  for (size_t i = 0; i < shown.size(); ++i) {
    if (shown[i] != '\\') {
      text += shown[i];
      continue;
    }
    const char kind = i + 1 < shown.size() ? shown[i + 1] : '\0';
    const size_t digits = kind == 'x' ? 2 : kind == 'u' ? 4 : 0;
    if (kind == '\\' || kind == 'n' || kind == 'r' || kind == 't') {
      text += kind == '\\' ? '\\' : kind == 'n' ? '\n' : kind == 'r' ? '\r' : '\t';
      ++i;
      continue;
    }
    if (digits == 0 || i + 2 + digits > shown.size()) {
      why = "a backslash that starts no escape at byte " + std::to_string(i);
      return false;
    }
    unsigned value = 0;
    for (size_t k = 0; k < digits; ++k) {
      const int v = hexValue(shown[i + 2 + k]);
      if (v < 0) {
        why = "an escape with a digit that is not lower-case hex at byte " + std::to_string(i);
        return false;
      }
      value = value << 4 | static_cast<unsigned>(v);
    }
    if (kind == 'x')
      text += static_cast<char>(value);
    else
      appendUtf8(text, value);
    i += 1 + digits;
  }
  return true;
}

// Empty when every character of shown is one that may show as it is.
inline std::string controlShown(const std::string& shown) {
  for (size_t i = 0; i < shown.size();) {
    const unsigned char c = static_cast<unsigned char>(shown[i]);
    size_t length = c < 0x80 ? 1 : c >= 0xc2 && c <= 0xdf ? 2 : c >= 0xe0 && c <= 0xef ? 3 : c >= 0xf0 && c <= 0xf4 ? 4 : 0;
    if (length == 0 || i + length > shown.size()) return "a byte that is no UTF-8 at " + std::to_string(i);
    unsigned point = length == 1 ? c : c & (0x7f >> length);
    for (size_t k = 1; k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(shown[i + k]);
      if ((next & 0xc0) != 0x80) return "a cut character at " + std::to_string(i);
      point = point << 6 | (next & 0x3f);
    }
    const unsigned least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < least[length] || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff))
      return "an overlong form or a surrogate at " + std::to_string(i);
    const bool control = point < 0x20 || (point >= 0x7f && point <= 0x9f) || point == 0x2028 || point == 0x2029 ||
                         point == 0x061c || point == 0x200e || point == 0x200f || (point >= 0x202a && point <= 0x202e) ||
                         (point >= 0x2066 && point <= 0x2069);
    if (control) return "the control U+" + std::to_string(point) + " shown as it is at " + std::to_string(i);
    i += length;
  }
  return "";
}
}  // namespace answer_claims

// Empty when ofEscapedText keeps its claims for text, else what is wrong.
inline std::string brokenEscapeClaim(const std::string& text) {
  const std::string shown = ofEscapedText(text);
  std::string why = answer_claims::controlShown(shown);
  if (!why.empty()) return why;
  std::string back;
  if (!answer_claims::unescape(shown, back, why)) return why;
  if (back != text) return "the escaped text does not tell the text back";
  return "";
}

// Empty when reading answer as the update check reads its connection keeps the reader's
// claims, for the body and for the text escaped from it, else what is wrong.
inline std::string brokenAnswerClaim(const std::string& answer) {
  std::istringstream in(answer);
  std::string reason;
  const std::string body = ofReadHttpAnswer(in, "http://127.0.0.1/answer", reason);
  if (!reason.empty() && !body.empty()) return "a failure (" + reason + ") that gives a body";
  if (body.size() > 1024 * 1024) return "a body over 1 MiB";
  if (body.size() > answer.size()) return "a body longer than the answer";
  const std::string escape = brokenEscapeClaim(body);
  return escape.empty() ? brokenEscapeClaim(answer) : escape;
}
