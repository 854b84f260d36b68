/*
 * Forks the test process to run a piece of code, or to start another program, with the child's
 * standard output and standard error sent to a temporary file that is read back once the child has
 * ended or been killed. runInChild sets the given environment variables in the child and turns
 * gtest failures into exit code 1 and an uncaught exception into exit code 2. runProgram replaces
 * the child with the program and exits 127 when that fails. Both go through runForked, which
 * checks on the child every 10 ms until its deadline.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace {
// Forks, runs child in the new process with its output into a file of its own, and waits for
// it until the deadline.
ChildResult runForked(const std::function<void()>& child, int timeoutSeconds) {
  ChildResult result;
  char logPath[] = "/tmp/lumivane-child-XXXXXX";
  int logFd = mkstemp(logPath);
  if (logFd < 0) return result;
  // Output still buffered in the parent is written now, so the child does not inherit it and write
  // it a second time.
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(logFd, STDOUT_FILENO);
    dup2(logFd, STDERR_FILENO);
    child();
  }
  // Also reached when fork fails (pid < 0): the result then keeps finished false and exitCode -1.
  close(logFd);
  if (pid > 0) {
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    pid_t done = 0;
    while ((done = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // done is still 0 only when the deadline passed; the child is killed and reaped, and finished
    // stays false, as it does for a child ended by a signal.
    if (done == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    } else if (done == pid && WIFEXITED(status)) {
      result.finished = true;
      result.exitCode = WEXITSTATUS(status);
    }
  }
  std::ifstream log(logPath);
  std::stringstream text;
  text << log.rdbuf();
  result.output = text.str();
  unlink(logPath);
  return result;
}
}  // namespace

ChildResult runInChild(const std::vector<std::pair<std::string, std::string>>& environment,
                       const std::function<void()>& body, int timeoutSeconds) {
  return runForked(
      [&] {
        // The last argument 1 replaces a variable the test process already had.
        for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
        try {
          body();
        } catch (...) {
          std::fputs("child: uncaught exception\n", stderr);
          std::fflush(nullptr);
          _exit(2);
        }
        std::fflush(nullptr);
        // _exit does not flush stdio, hence the flush above; HasFailure sees the failures recorded
        // in this forked copy.
        _exit(testing::Test::HasFailure() ? 1 : 0);
      },
      timeoutSeconds);
}

ChildResult runProgram(const std::vector<std::string>& arguments, int timeoutSeconds) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  return runForked(
      [&] {
        // argv[0] is used as a path, with no PATH search; the strings stay alive because runForked
        // returns only after the child has ended.
        execv(argv[0], argv.data());
        std::perror("execv");
        _exit(127);
      },
      timeoutSeconds);
}
