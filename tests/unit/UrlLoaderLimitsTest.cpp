#include <fcntl.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "RawHttpService.h"
#include "TempDir.h"
#include "ofURLFileLoader.h"
#include "ofxJSONElement.h"

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {
const std::string document = R"({"VERSION":"0.99"})";
const std::string documentAnswer =
    "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(document.size()) + "\r\n\r\n" + document;

// One byte at a time, a second apart: each read gets something long before any per-read
// time-out, yet the answer would take over a minute.
void drip(RawHttpService::Connection& c, const std::string& bytes) {
  for (char b : bytes)
    if (!c.send(std::string(1, b)) || !c.pause(milliseconds(1000))) return;
}

struct Fetch {
  std::string body;
  Clock::duration took;
};

std::future<Fetch> fetchAsync(const std::string& address) {
  return std::async(std::launch::async, [address] {
    const auto start = Clock::now();
    std::string body = ofLoadURL(address);
    return Fetch{body, Clock::now() - start};
  });
}

bool readyBy(const std::future<Fetch>& f, Clock::time_point end) {
  return f.wait_until(end) == std::future_status::ready;
}

bool writeFile(const std::string& path, const std::string& text) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  return close(fd) == 0 && written;
}

std::string failed(const std::string& what) { return what + ": " + std::strerror(errno); }

// Lays a file of dir over a file of the system, for this mount namespace alone.
std::string cover(const TempDir& dir, const std::string& path, const std::string& text) {
  const std::string own = dir.file(path.substr(path.rfind('/') + 1));
  if (!writeFile(own, text)) return failed("cannot write " + own);
  if (mount(own.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0) return failed("cannot cover " + path);
  return "";
}

bool bringUpLoopback() {
  const int control = socket(AF_INET, SOCK_DGRAM, 0);
  ifreq loopback{};
  std::strcpy(loopback.ifr_name, "lo");
  bool up = ioctl(control, SIOCGIFFLAGS, &loopback) == 0;
  loopback.ifr_flags |= IFF_UP;
  up = up && ioctl(control, SIOCSIFFLAGS, &loopback) == 0;
  close(control);
  return up;
}

// A network of the process's own with only its loopback, whose names are looked up in
// /etc/hosts and then at a name server on 127.0.0.1 alone, so that no query leaves the
// machine. With nameServer a socket there takes the queries and never answers; without it
// each query is refused. The resolver waits 25 s for each of 2 tries: 50 s in all, well past
// the loader's 20 s. For a child process, whose only thread this is. "" once entered, else
// why not.
std::string enterPrivateNetwork(const TempDir& dir, bool nameServer) {
  const std::string uid = std::to_string(geteuid()), gid = std::to_string(getegid());
  if (unshare(CLONE_NEWNET | CLONE_NEWNS) != 0) {
    // Without the privilege, a user namespace of the process's own gives it there.
    if (unshare(CLONE_NEWUSER | CLONE_NEWNET | CLONE_NEWNS) != 0) return failed("no network namespace");
    if (!writeFile("/proc/self/setgroups", "deny") || !writeFile("/proc/self/uid_map", "0 " + uid + " 1") ||
        !writeFile("/proc/self/gid_map", "0 " + gid + " 1"))
      return failed("no user mapping");
  }
  if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return failed("mounts not private");
  if (!bringUpLoopback()) return failed("no loopback");
  std::string why = cover(dir, "/etc/nsswitch.conf", "hosts: files dns\n");
  if (why.empty()) why = cover(dir, "/etc/resolv.conf", "nameserver 127.0.0.1\noptions timeout:25 attempts:2\n");
  if (!why.empty() || !nameServer) return why;
  // Open until the child ends; the queries wait in it unread.
  const int server = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(53);
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(server, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) return failed("no name server socket");
  return "";
}

std::size_t threadCount() {
  return static_cast<std::size_t>(
      std::distance(std::filesystem::directory_iterator("/proc/self/task"), std::filesystem::directory_iterator()));
}

// The exit code of a child that could not enter its own network.
const int noPrivateNetwork = 77;
}  // namespace

TEST(UrlLoaderLimits, GivesUpAfterTwentySecondsInAll) {
  struct Case {
    const char* name;
    RawHttpService::Script script;
  };
  const Case cases[] = {
      {"head dripped", [](RawHttpService::Connection& c) { drip(c, documentAnswer); }},
      {"body dripped",
       [](RawHttpService::Connection& c) {
         if (c.send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n")) drip(c, std::string(100, ' '));
       }},
      {"never answers", [](RawHttpService::Connection& c) { c.pause(milliseconds(120000)); }},
  };
  // The fetches run side by side; declared before the services, so that on a failure the
  // services close first and a fetch still reading comes back.
  std::vector<std::future<Fetch>> fetches;
  std::vector<std::unique_ptr<RawHttpService>> services;
  testing::internal::CaptureStderr();
  for (const Case& c : cases) {
    services.push_back(std::make_unique<RawHttpService>(c.script));
    fetches.push_back(fetchAsync(services.back()->base() + "/a.inf"));
  }
  std::vector<bool> ready;
  const auto end = Clock::now() + std::chrono::seconds(40);
  for (auto& f : fetches) ready.push_back(readyBy(f, end));
  services.clear();
  const std::string err = testing::internal::GetCapturedStderr();
  for (size_t i = 0; i < fetches.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    ASSERT_TRUE(ready[i]) << "still reading after 40 s";
    const Fetch f = fetches[i].get();
    EXPECT_EQ(f.body, "");
    // The loader's 20 s run on the real clock from inside the call, so a loaded machine only
    // makes them longer. Above them, 10 s for its watch to wake and the read to unwind under
    // the sanitizers; without the limit these answers take over a minute.
    EXPECT_GE(f.took, milliseconds(19500));
    EXPECT_LT(f.took, milliseconds(30000));
  }
  size_t lines = 0;
  for (size_t at = 0; (at = err.find("[error] ofURLFileLoader time-out", at)) != std::string::npos; ++at) ++lines;
  EXPECT_EQ(lines, fetches.size()) << err;
}

// The 20 s hold from the name lookup on: a name server that never answers ends the request
// with the time-out line, and one that is not there with the lookup's own line. A lookup
// left behind ends by itself later, with the request long gone.
TEST(UrlLoaderLimits, TheNameLookupIsWithinTheTwentySeconds) {
  const std::string host = "updates.lumivane.invalid";
  const std::string address = "http://" + host + ":8080/api/appversions/QB7_LUMIVANE.inf";
  struct Case {
    const char* name;
    bool nameServer;
    std::string line;
  };
  const Case cases[] = {
      {"never answers", true, "[error] ofURLFileLoader time-out: no whole answer within 20 s from " + address + "\n"},
      // Every name server refused: a failure for now, in the resolver's words.
      {"not there", false,
       "[error] ofURLFileLoader cannot look up " + host + " (" + gai_strerror(EAI_AGAIN) + "): " + address + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const ChildResult child = runInChild({}, [&] {
      const std::string why = enterPrivateNetwork(dir, c.nameServer);
      if (!why.empty()) {
        std::printf("%s\n", why.c_str());
        std::fflush(nullptr);
        _exit(noPrivateNetwork);
      }
      const std::size_t threads = threadCount();
      testing::internal::CaptureStderr();
      const auto start = Clock::now();
      EXPECT_EQ(ofLoadURL(address), "");
      const auto took = Clock::now() - start;
      EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
      // The 20 s run on the real clock from inside the call, so a loaded machine only adds
      // the wake of the waiting thread and the log line after them: 20 s more is ample even
      // under the sanitizers. A lookup outside the 20 s takes 50 s here.
      EXPECT_LT(took, std::chrono::seconds(40));
      const auto end = Clock::now() + std::chrono::seconds(90);
      while (threadCount() > threads && Clock::now() < end) std::this_thread::sleep_for(milliseconds(50));
      EXPECT_EQ(threadCount(), threads) << "the lookup's thread has not ended";
    }, 150);
    if (child.finished && child.exitCode == noPrivateNetwork) GTEST_SKIP() << "no private network: " << child.output;
    EXPECT_TRUE(child.finished) << "ended by a signal or still running after 150 s\n" << child.output;
    EXPECT_EQ(child.exitCode, 0) << child.output;
  }
}

TEST(UrlLoaderLimits, GivesUpOnABodyOverOneMebibyteAndLetsItGo) {
  const size_t mebibyte = 1024 * 1024;
  auto endless = [](const std::string& head, const std::string& piece) {
    return [head, piece](RawHttpService::Connection& c) {
      if (!c.send(head)) return;
      while (c.send(piece)) {
      }
    };
  };
  struct Case {
    const char* name;
    RawHttpService::Script script;
  };
  const std::string big(2 * mebibyte, 'x');
  const Case cases[] = {
      {"never ends", endless("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", std::string(65536, 'x'))},
      {"never ends, chunked",
       endless("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", "1000\r\n" + std::string(4096, 'x') + "\r\n")},
      {"2 MiB", [big](RawHttpService::Connection& c) {
         if (c.send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(big.size()) + "\r\n\r\n" + big))
           c.pause(milliseconds(60000));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::future<Fetch> fetch;
    RawHttpService service(c.script);
    testing::internal::CaptureStderr();
    fetch = fetchAsync(service.base() + "/big.inf");
    // Only a failure reaches the deadline: past 20 s the loader would have given up on time.
    const bool ready = readyBy(fetch, Clock::now() + std::chrono::seconds(30));
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ready) << "still reading after 30 s";
    EXPECT_EQ(fetch.get().body, "");
    EXPECT_EQ(err, "[error] ofURLFileLoader the answer's body is larger than 1 MiB: " + service.base() + "/big.inf\n");
    // The request has ended: the connection is closed, nothing keeps reading.
    EXPECT_TRUE(service.waitForClientToLeave(30));
  }
}

TEST(UrlLoaderLimits, OneMebibyteIsTakenWhole) {
  const std::string body = "[\"" + std::string(1024 * 1024 - 4, 'v') + "\"]";
  RawHttpService service([&body](RawHttpService::Connection& c) {
    c.send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
  });
  EXPECT_EQ(ofLoadURL(service.base() + "/whole.inf"), body);
  ofxJSONElement json;
  ASSERT_TRUE(json.open(service.base() + "/whole.inf"));
  EXPECT_EQ(json[0].asString().size(), body.size() - 4);
}
