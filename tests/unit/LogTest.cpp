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
      // Bytes that are no UTF-8 are a path's own; only control characters are changed.
      {"raw \xc2 \xe2\x80 \xff", "raw \xc2 \xe2\x80 \xff"},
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
