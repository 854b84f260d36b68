/*
 * Tests ofLaunchBrowser against a FakeBrowser that records the arguments of each call. The address
 * must reach the browser as one argument, only http and https addresses are opened in either case,
 * every started child is reaped, and a missing xdg-open is logged. childStates reads the kernel's
 * per-thread children lists under /proc to find this process's children and their state letters.
 * waitUntil polls such conditions until they hold.
 */
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

#include "FakeBrowser.h"
#include "ofLaunchBrowser.h"

namespace {
// The states (R, S, Z...) of this process's children: running, sleeping, or ended but not reaped.
std::vector<char> childStates() {
  std::vector<char> states;
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return states;
  while (dirent* task = readdir(tasks)) {
    std::ifstream children(std::string("/proc/self/task/") + task->d_name + "/children");
    int pid;
    while (children >> pid) {
      std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
      std::string line;
      std::getline(stat, line);
      // The state follows the parenthesised process name, which may itself hold spaces or ')', so
      // the last ')' is used: "123 (fake browser) S 1" gives 'S'.
      const size_t close = line.rfind(')');
      // A child that has gone between listing and reading leaves an empty line, which is skipped.
      if (close != std::string::npos && close + 2 < line.size()) states.push_back(line[close + 2]);
    }
  }
  closedir(tasks);
  return states;
}

int zombieChildren() {
  const std::vector<char> states = childStates();
  return static_cast<int>(std::count(states.begin(), states.end(), 'Z'));
}

// Polls until done() holds; the deadline is only reached by a failure, even on a loaded machine.
bool waitUntil(const std::function<bool()>& done, int seconds = 30) {
  // A steady clock keeps wall-clock changes from moving the deadline.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}
}  // namespace

TEST(LaunchBrowser, PassesTheAddressAsOneArgumentWithNoShell) {
  FakeBrowser browser;
  // The address holds spaces, semicolons, quotes, $(), backticks, & and |; getting it back as a
  // single unchanged argument shows none of them was interpreted.
  const std::string address = "http://127.0.0.1:8765/a b;touch /tmp/lumivane-pwned;'q'\"d\"$(id)`id`&x=1|y";
  ofLaunchBrowser(address);
  ASSERT_TRUE(browser.waitForCalls(1, 30));
  const auto calls = browser.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], std::vector<std::string>{address});
}

TEST(LaunchBrowser, OpensHttpAndHttpsOnly) {
  FakeBrowser browser;
  // Other schemes, an empty string, a scheme with no host, a leading dash or space, and a plain
  // path must all be refused with the same line.
  for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "ftp://127.0.0.1/", "", "http://",
                              "-http://127.0.0.1/", " http://127.0.0.1/", "/usr/bin/xterm"}) {
    testing::internal::CaptureStderr();
    ofLaunchBrowser(refused);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string("[ofLaunchBrowser:error] not a web address, not opened: ") + refused + "\n");
  }
  ofLaunchBrowser("https://127.0.0.1/secure");
  // Upper case is accepted: the scheme match does not depend on case.
  ofLaunchBrowser("HTTP://127.0.0.1/upper");
  ASSERT_TRUE(browser.waitForCalls(2, 30));
  // Each browser is started before ofLaunchBrowser returns and writes its call before it
  // ends: once every child has ended and been reaped, a wrongly started call has shown up.
  ASSERT_TRUE(waitUntil([] { return childStates().empty(); }));
  std::vector<std::string> opened;
  for (const auto& call : browser.calls()) opened.insert(opened.end(), call.begin(), call.end());
  // The two launches may record their calls in either order, so the list is sorted before
  // comparing.
  std::sort(opened.begin(), opened.end());
  EXPECT_EQ(opened, (std::vector<std::string>{"HTTP://127.0.0.1/upper", "https://127.0.0.1/secure"}));
}

TEST(LaunchBrowser, LeavesNoZombie) {
  FakeBrowser browser;
  ofLaunchBrowser("http://127.0.0.1/page");
  ASSERT_TRUE(browser.waitForCalls(1, 30));
  // A recorded call does not mean the child has been reaped yet, so the count is polled.
  EXPECT_TRUE(waitUntil([] { return zombieChildren() == 0; })) << zombieChildren() << " zombies";
}

TEST(LaunchBrowser, MissingXdgOpenIsLogged) {
  const std::string path = getenv("PATH");
  // A PATH of one nonexistent directory makes xdg-open impossible to find.
  setenv("PATH", "/nonexistent", 1);
  testing::internal::CaptureStderr();
  ofLaunchBrowser("http://127.0.0.1/page");
  // PATH is restored before the check, so a failing assertion cannot leave later tests without it.
  setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("[ofLaunchBrowser:error] could not start xdg-open: ", 0), 0u);
}
