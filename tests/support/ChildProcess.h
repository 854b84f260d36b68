#pragma once
// Runs part of a test in a forked copy of the test process, with extra environment variables
// set before the part starts. Libraries that read their settings once per process (OpenAL Soft)
// then see fresh settings in every such part.
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct ChildResult {
  bool finished = false;  // exited by itself, within the time limit
  int exitCode = -1;      // 0 when no assertion inside the child failed
  std::string output;     // standard output and standard error of the child
};

// body may use gtest assertions; a failure makes the child's exit code 1.
ChildResult runInChild(const std::vector<std::pair<std::string, std::string>>& environment,
                       const std::function<void()>& body, int timeoutSeconds = 30);

// Runs a program, arguments[0], started afresh with the arguments after it.
ChildResult runProgram(const std::vector<std::string>& arguments, int timeoutSeconds = 30);
