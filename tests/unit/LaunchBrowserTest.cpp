#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>
#include <sstream>

#include "FakeBrowser.h"
#include "ofLaunchBrowser.h"

namespace {
// Children of this process that have ended but not been reaped.
int zombieChildren() {
  int zombies = 0;
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return 0;
  while (dirent* task = readdir(tasks)) {
    std::ifstream children(std::string("/proc/self/task/") + task->d_name + "/children");
    int pid;
    while (children >> pid) {
      std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
      std::string line;
      std::getline(stat, line);
      const size_t close = line.rfind(')');
      if (close != std::string::npos && line.compare(close + 2, 1, "Z") == 0) ++zombies;
    }
  }
  closedir(tasks);
  return zombies;
}
}  // namespace

TEST(LaunchBrowser, PassesTheAddressAsOneArgumentWithNoShell) {
  FakeBrowser browser;
  const std::string address = "http://127.0.0.1:8765/a b;touch /tmp/lumivane-pwned;'q'\"d\"$(id)`id`&x=1|y";
  ofLaunchBrowser(address);
  ASSERT_TRUE(browser.waitForCalls(1, 5));
  const auto calls = browser.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], std::vector<std::string>{address});
}

TEST(LaunchBrowser, OpensHttpAndHttpsOnly) {
  FakeBrowser browser;
  for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "ftp://127.0.0.1/", "", "http://",
                              "-http://127.0.0.1/", " http://127.0.0.1/", "/usr/bin/xterm"}) {
    testing::internal::CaptureStderr();
    ofLaunchBrowser(refused);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string("[ofLaunchBrowser:error] not a web address, not opened: ") + refused + "\n");
  }
  ofLaunchBrowser("https://127.0.0.1/secure");
  ofLaunchBrowser("HTTP://127.0.0.1/upper");
  ASSERT_TRUE(browser.waitForCalls(2, 5));
  // Give a wrongly started call time to show up before counting.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::vector<std::string> opened;
  for (const auto& call : browser.calls()) opened.insert(opened.end(), call.begin(), call.end());
  std::sort(opened.begin(), opened.end());
  EXPECT_EQ(opened, (std::vector<std::string>{"HTTP://127.0.0.1/upper", "https://127.0.0.1/secure"}));
}

TEST(LaunchBrowser, LeavesNoZombie) {
  FakeBrowser browser;
  ofLaunchBrowser("http://127.0.0.1/page");
  ASSERT_TRUE(browser.waitForCalls(1, 5));
  int zombies = 1;
  for (int i = 0; i < 100 && (zombies = zombieChildren()) > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(zombies, 0);
}

TEST(LaunchBrowser, MissingXdgOpenIsLogged) {
  const std::string path = getenv("PATH");
  setenv("PATH", "/nonexistent", 1);
  testing::internal::CaptureStderr();
  ofLaunchBrowser("http://127.0.0.1/page");
  setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("[ofLaunchBrowser:error] could not start xdg-open: ", 0), 0u);
}
