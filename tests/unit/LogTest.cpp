#include <gtest/gtest.h>

#include "ofLog.h"

struct LogCase {
  ofLogLevel level;
  const char* module;
  const char* expected;
  bool toStderr;
};

TEST(Log, LineFormatForEveryLevelAndModule) {
  const LogCase cases[] = {
      {OF_LOG_VERBOSE, "OF", "[verbose] text", false},
      {OF_LOG_NOTICE, "OF", "[notice] text", false},
      {OF_LOG_WARNING, "OF", "[warning] text", false},
      {OF_LOG_ERROR, "OF", "[error] text", true},
      {OF_LOG_FATAL_ERROR, "OF", "[fatal error] text", true},
      {OF_LOG_NOTICE, "ofxJSONElement", "[ofxJSONElement:notice] text", false},
      {OF_LOG_ERROR, "ofShader", "[ofShader:error] text", true},
  };
  for (const LogCase& c : cases) {
    EXPECT_EQ(ofLogLine(c.level, c.module, "text"), c.expected);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ofLog(c.level, c.module, "text");
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    std::string line = std::string(c.expected) + "\n";
    EXPECT_EQ(c.toStderr ? err : out, line) << c.expected;
    EXPECT_EQ(c.toStderr ? out : err, "") << c.expected;
  }
}

TEST(Log, StreamFormPrintsOneLineWhenTheStatementEnds) {
  testing::internal::CaptureStderr();
  ofLogError("ofImage") << "Couldn't load image from " << "a.png";
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[ofImage:error] Couldn't load image from a.png\n");
}

TEST(Log, ControlCharactersInOutsideTextAreEscapedSoEachMessageIsOneLine) {
  struct Case {
    std::string text;
    const char* shown;
  };
  const Case cases[] = {
      {"Couldn't load image from /tmp/two\nlines.png", "Couldn't load image from /tmp/two\\nlines.png"},
      {"a\r\nb\tc", "a\\r\\nb\\tc"},
      {std::string("nul\0here", 8), "nul\\x00here"},
      {"\x1b[31mred\x7f", "\\x1b[31mred\\x7f"},
      {"back\\slash", "back\\\\slash"},
      {"next line \xc2\x85 and C1 \xc2\x9b", "next line \\u0085 and C1 \\u009b"},
      {"separators \xe2\x80\xa8 \xe2\x80\xa9", "separators \\u2028 \\u2029"},
      // Printable text outside ASCII stays as it is.
      {"zweites Bild \xc3\xbc \xc2\xa0 \xe2\x80\xa6 \xc5\xa4.png", "zweites Bild \xc3\xbc \xc2\xa0 \xe2\x80\xa6 \xc5\xa4.png"},
      // Direction controls, which would reorder the words around them, each as its escape.
      {"\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad\xe2\x80\xae", "\\u202a\\u202b\\u202c\\u202d\\u202e"},
      {"\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9", "\\u2066\\u2067\\u2068\\u2069"},
      {"marks \xe2\x80\x8e \xe2\x80\x8f \xd8\x9c", "marks \\u200e \\u200f \\u061c"},
      {"/tmp/gpj.\xe2\x80\xae" "evil.png", "/tmp/gpj.\\u202eevil.png"},
      // Bytes that are no UTF-8 show as escapes: a stray C1 byte is a line break (0x85) or
      // an escape sequence (0x9b) to a Latin-1 terminal.
      {"raw \x85 \x9b[2J \x80\x9f", "raw \\x85 \\x9b[2J \\x80\\x9f"},
      {"cut \xc2 \xe2\x80 end \xff \xfe", "cut \\xc2 \\xe2\\x80 end \\xff \\xfe"},
      // Overlong forms, surrogates and code points past U+10FFFF are no UTF-8 either.
      {"\xc0\xaf \xe0\x80\xaf \xed\xa0\x80 \xf4\x90\x80\x80", "\\xc0\\xaf \\xe0\\x80\\xaf \\xed\\xa0\\x80 \\xf4\\x90\\x80\\x80"},
      // Text in other scripts, right-to-left ones among them, stays as it is.
      {"\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7 \xe4\xbd\xa0\xe5\xa5\xbd \xf0\x9f\x8e\x9e \xd0\x9f\xd1\x80\xd0\xb8",
       "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7 \xe4\xbd\xa0\xe5\xa5\xbd \xf0\x9f\x8e\x9e \xd0\x9f\xd1\x80\xd0\xb8"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ofLogLine(OF_LOG_ERROR, "ofImage", c.text), std::string("[ofImage:error] ") + c.shown);
  }
  EXPECT_EQ(ofLogLine(OF_LOG_NOTICE, "my\nmodule", "text"), "[my\\nmodule:notice] text");

  // What is printed, through both forms: one line each.
  testing::internal::CaptureStderr();
  ofLog(OF_LOG_ERROR, "ofImage", "Couldn't load image from /tmp/a\nb.png");
  ofLogError("ofxJSONElement") << "Could not load file " << std::string("http://x/\r\n\0y", 13);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[ofImage:error] Couldn't load image from /tmp/a\\nb.png\n"
            "[ofxJSONElement:error] Could not load file http://x/\\r\\n\\x00y\n");
}
