#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "RawHttpService.h"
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
