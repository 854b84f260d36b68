#pragma once
// Logging: one line per message, "[" module ":" level "] " text, module left out for "OF".
// Verbose, notice and warning go to standard output; error and fatal error to standard error.
// Control characters, direction controls and bytes that are not UTF-8 in the module or text
// are printed escaped (\n, \t, \x1b, \u0085, \u202e, \xff ...), and a backslash as \\, so
// that one message is always one line and outside text cannot reorder the words around it.
#include <sstream>
#include <string>

enum ofLogLevel {
  OF_LOG_VERBOSE,
  OF_LOG_NOTICE,
  OF_LOG_WARNING,
  OF_LOG_ERROR,
  OF_LOG_FATAL_ERROR
};

// The line as it is printed, escaped, without the newline.
std::string ofLogLine(ofLogLevel level, const std::string& module, const std::string& message);
// Text escaped as log lines escape it, for showing outside text elsewhere on one line.
std::string ofEscapedText(const std::string& text);

void ofLog(ofLogLevel level, const std::string& message);
void ofLog(ofLogLevel level, const std::string& module, const std::string& message);

// Stream form: ofLogError("module") << "text"; the line is printed when the statement ends.
class ofLogStream {
public:
  ofLogStream(ofLogLevel level, const std::string& module);
  ~ofLogStream();
  ofLogStream(const ofLogStream&) = delete;
  ofLogStream& operator=(const ofLogStream&) = delete;
  template <class T> ofLogStream& operator<<(const T& value) {
    text << value;
    return *this;
  }

private:
  ofLogLevel level;
  std::string module;
  std::ostringstream text;
};

struct ofLogVerbose : ofLogStream { explicit ofLogVerbose(const std::string& m = "OF") : ofLogStream(OF_LOG_VERBOSE, m) {} };
struct ofLogNotice : ofLogStream { explicit ofLogNotice(const std::string& m = "OF") : ofLogStream(OF_LOG_NOTICE, m) {} };
struct ofLogWarning : ofLogStream { explicit ofLogWarning(const std::string& m = "OF") : ofLogStream(OF_LOG_WARNING, m) {} };
struct ofLogError : ofLogStream { explicit ofLogError(const std::string& m = "OF") : ofLogStream(OF_LOG_ERROR, m) {} };
struct ofLogFatalError : ofLogStream { explicit ofLogFatalError(const std::string& m = "OF") : ofLogStream(OF_LOG_FATAL_ERROR, m) {} };
