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
