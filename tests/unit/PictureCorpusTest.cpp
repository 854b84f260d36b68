// The fuzz target's corpus (tests/fuzz/corpus) and every input that once crashed, hung or
// blew up the picture loader (tests/fuzz/regressions), each loaded as a dropped picture is,
// in a child process with a deadline and a memory limit, and checked as the fuzz target
// checks it, and for the one log line the loader promises.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "ForgedPictures.h"
#include "PictureClaims.h"
#include "TempDir.h"

namespace {
constexpr int kMaxSide = 1344;
// A load that has used this much processor time has hung: a loaded machine stretches the
// wall clock, not the time the child runs. A child that waits without running is stopped
// at the deadline, which only a hung load reaches. One that raises the process's resident
// memory by more has blown up, as no picture of the corpus needs that much.
constexpr double kProcessorSeconds = 10;
constexpr auto kDeadline = std::chrono::minutes(2);
constexpr long kMemoryRaiseKb = 256 * 1024;

struct Replay {
  enum End { returned, crashed, hung, blewUpMemory } end = crashed;
  int signal = 0;
  bool loaded = false;
  std::string broken;  // what brokenPictureClaim found
  std::string out, err;
};

double processorSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return 0;
  // After the name: the state, then ten more fields before the user and system times.
  std::istringstream fields(line.substr(close + 2));
  std::string skipped;
  for (int i = 0; i < 11; ++i) fields >> skipped;
  double user = 0, system = 0;
  fields >> user >> system;
  return (user + system) / sysconf(_SC_CLK_TCK);
}

long residentKb(pid_t pid) {
  std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void runChild(const TempDir& dir, const std::string& path) {
  dup2(open(dir.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
  dup2(open(dir.file("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
  struct rusage before;
  getrusage(RUSAGE_SELF, &before);
  ofImage image;
  int sourceWidth = -1, sourceHeight = -1;
  bool loaded = image.loadImage(path, kMaxSide, sourceWidth, sourceHeight);
  struct rusage after;
  getrusage(RUSAGE_SELF, &after);
  std::string broken = brokenPictureClaim(loaded, image, kMaxSide, sourceWidth, sourceHeight);
  if (after.ru_maxrss - before.ru_maxrss > kMemoryRaiseKb) {
    broken += (broken.empty() ? "" : "; ") + std::string("its peak memory passed the limit");
  }
  std::ofstream(dir.file("result")) << loaded << broken;
  std::fflush(nullptr);
  _exit(0);
}

// Loads path in a child, which is killed at the deadline or once its memory passes the
// limit, so that a fault costs one file, not the suite.
Replay replay(const TempDir& dir, const std::string& path) {
  std::remove(dir.file("result").c_str());
  std::fflush(stdout);
  std::fflush(stderr);
  const long baseKb = residentKb(getpid());
  pid_t pid = fork();
  if (pid == 0) runChild(dir, path);
  Replay result;
  if (pid < 0) {
    ADD_FAILURE() << "fork failed";
    return result;
  }
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    bool late = processorSeconds(pid) > kProcessorSeconds || std::chrono::steady_clock::now() > deadline;
    bool large = residentKb(pid) - baseKb > kMemoryRaiseKb;
    if (late || large) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      result.end = late ? Replay::hung : Replay::blewUpMemory;
      return result;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  std::string written = readBytes(dir.file("result"));
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || written.empty()) return result;
  result.end = Replay::returned;
  result.loaded = written[0] == '1';
  result.broken = written.substr(1);
  result.out = readBytes(dir.file("out"));
  result.err = readBytes(dir.file("err"));
  return result;
}

std::vector<std::string> filesIn(const std::string& folder) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(LUMIVANE_SOURCE_DIR) + "/" + folder)) {
    if (entry.is_regular_file()) files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string how(const Replay& r) {
  switch (r.end) {
    case Replay::returned: return "returned";
    case Replay::hung: return "did not return in time";
    case Replay::blewUpMemory: return "took too much memory";
    case Replay::crashed: break;
  }
  return "crashed" + (r.signal ? " (signal " + std::to_string(r.signal) + ")" : std::string());
}

bool isOneLineStartingWith(const std::string& text, const std::string& start) {
  return text.rfind(start, 0) == 0 && text.find('\n') == text.size() - 1;
}

// Refused: the one error line naming the file. Kept: nothing, or the one warning naming it.
void expectTheOneLogLine(const Replay& r, const std::string& path) {
  if (!r.loaded) {
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(isOneLineStartingWith(r.err, "[ofImage:error] Couldn't load image from " + path)) << r.err;
    return;
  }
  EXPECT_EQ(r.err, "");
  if (!r.out.empty()) {
    EXPECT_TRUE(isOneLineStartingWith(r.out, "[ofImage:warning] " + path + " ends early or is damaged: ")) << r.out;
  }
}
}  // namespace

TEST(PictureCorpus, EverySeedLoadsWholeAndIsWhatTheLoadClaims) {
  TempDir dir;
  const std::vector<std::string> seeds = filesIn("tests/fuzz/corpus");
  ASSERT_FALSE(seeds.empty());
  for (const std::string& path : seeds) {
    SCOPED_TRACE(path);
    Replay r = replay(dir, path);
    EXPECT_EQ(how(r), "returned");
    if (r.end != Replay::returned) continue;
    EXPECT_TRUE(r.loaded);
    EXPECT_EQ(r.broken, "");
    EXPECT_EQ(r.out + r.err, "");
  }
}

TEST(PictureCorpus, EveryRegressionIsRefusedOrKeptWithOneWarningAndIsWhatTheLoadClaims) {
  TempDir dir;
  const std::vector<std::string> regressions = filesIn("tests/fuzz/regressions");
  ASSERT_FALSE(regressions.empty());
  for (const std::string& path : regressions) {
    SCOPED_TRACE(path);
    Replay r = replay(dir, path);
    EXPECT_EQ(how(r), "returned");
    if (r.end != Replay::returned) continue;
    EXPECT_EQ(r.broken, "");
    expectTheOneLogLine(r, path);
  }
}
