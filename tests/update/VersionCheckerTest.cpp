#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include "AlertStandIn.h"
#include "FakeBrowser.h"
#include "LoopbackHttpServer.h"
#include "ofxVersionChecker.h"

using Clock = std::chrono::steady_clock;

namespace {
std::string messageFor(const std::string& version) {
  return "There is a new version (" + version +
         ") of Lumivane available.\n\nWould you like to visit Quorbit website and view the update now?";
}

// Polls until done() holds; the deadlines given are only reached by a failure, even on a
// loaded machine under the sanitizers.
bool waitUntil(const std::function<bool()>& done, double seconds) {
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (!done() && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return done();
}

bool waitUntilEnded(const ofxVersionChecker& checker, double seconds) {
  return waitUntil([&checker] { return !checker.isThreadRunning(); }, seconds);
}

// The tests' own version service on the port the program is built to ask. Other programs on
// this machine may ask it too (for "QB7_LUMIVANE", which it leaves unanswered), so the tests
// use identifiers of their own and count requests by path.
struct VersionService : LoopbackHttpServer {
  VersionService() : LoopbackHttpServer(portOf(LUMIVANE_VERSION_SERVICE_URL)) {}

  std::vector<HttpRequestSeen> requestsFor(const std::string& appId) const {
    std::vector<HttpRequestSeen> found;
    for (const HttpRequestSeen& r : requests())
      if (r.path == "/api/appversions/" + appId + ".inf") found.push_back(r);
    return found;
  }
};
}  // namespace

TEST(VersionChecker, AddressesComeFromTheSettingsAndTheIdentifierAlone) {
  EXPECT_EQ(ofxVersionChecker::documentAddress("QB7_LUMIVANE"),
            std::string(LUMIVANE_VERSION_SERVICE_URL) + "/api/appversions/QB7_LUMIVANE.inf");
  struct Case {
    const char* appId;
    const char* lowered;
  } cases[] = {{"QB7_LUMIVANE", "qb7_lumivane"}, {"already_lower9", "already_lower9"}, {"", ""},
               {"MiXeD-Case.Z@[`", "mixed-case.z@[`"}, {"\xc3\x84\xc3\x96X", "\xc3\x84\xc3\x96x"}};
  for (const Case& c : cases)
    EXPECT_EQ(ofxVersionChecker::updatePage(c.appId), std::string(LUMIVANE_SITE_URL) + "/works/" + c.lowered + "/update/")
        << c.appId;
}

TEST(VersionChecker, AsksOnlyWhenTheAnnouncedTextDiffers) {
  struct Case {
    const char* appId;
    HttpReply reply;
    const char* shown;  // the version the question shows; null: no question
  };
  const Case cases[] = {
      {"SAME", {200, R"({"VERSION":"0.98"})", 0}, nullptr},
      {"OLDER", {200, R"({"VERSION":"0.97"})", 0}, "0.97"},
      {"NEWER", {200, R"({"VERSION":"0.99"})", 0}, "0.99"},
      {"BLANK", {200, R"({"VERSION":"0.98 "})", 0}, "0.98 "},
      {"LONGER", {200, R"({"VERSION":"0.980"})", 0}, "0.980"},
      {"MARKUP", {200, R"({"VERSION":"%s%n<b>1</b>"})", 0}, "%s%n<b>1</b>"},
      {"BOOLEAN", {200, R"({"VERSION":true})", 0}, "true"},
      {"NUMBER", {200, R"({"VERSION":0.99})", 0}, nullptr},
      {"ARRAY", {200, R"({"VERSION":["0.99"]})", 0}, nullptr},
      {"OBJECT", {200, R"({"VERSION":{"v":"0.99"}})", 0}, nullptr},
      {"NULLED", {200, R"({"VERSION":null})", 0}, nullptr},
      {"EMPTY_TEXT", {200, R"({"VERSION":""})", 0}, nullptr},
      {"NO_MEMBER", {200, R"({"version":"0.99"})", 0}, nullptr},
      {"TOP_ARRAY", {200, R"(["0.99"])", 0}, nullptr},
      {"TOP_TEXT", {200, R"("0.99")", 0}, nullptr},
      {"INVALID", {200, "<html>error</html>", 0}, nullptr},
      {"EMPTY_BODY", {200, "", 0}, nullptr},
      {"ERROR_STATUS", {503, R"({"VERSION":"1.0"})", 0}, "1.0"},
      {"SLOW", {200, R"({"VERSION":"2.0"})", 0}, "2.0"},
  };
  const std::string slowPath = "/api/appversions/SLOW.inf";
  VersionService service;
  FakeBrowser browser;
  resetAlertStandIn(true);
  for (const Case& c : cases) service.serve("/api/appversions/" + std::string(c.appId) + ".inf", c.reply);
  // The slow service answers only once the test lets it.
  service.hold(slowPath);

  std::vector<std::unique_ptr<ofxVersionChecker>> checkers;
  const auto start = Clock::now();
  for (const Case& c : cases) {
    checkers.push_back(std::make_unique<ofxVersionChecker>());
    checkers.back()->checkVersion(c.appId, "0.98");
  }
  // A checkVersion that waited for the check's second would take a second per case; starting
  // the threads takes a small part of that even on a loaded machine under the sanitizers.
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(std::size(cases)) / 2)
      << "checkVersion waits for nothing, not even its second";

  // Every other check ends by itself while the slow one waits for its answer.
  ofxVersionChecker* slowChecker = nullptr;
  for (size_t i = 0; i < checkers.size(); ++i) {
    if (std::string(cases[i].appId) == "SLOW")
      slowChecker = checkers[i].get();
    else
      ASSERT_TRUE(waitUntilEnded(*checkers[i], 30)) << cases[i].appId;
  }
  ASSERT_TRUE(slowChecker);
  ofxVersionChecker& slow = *slowChecker;
  ASSERT_TRUE(waitUntil([&] { return !service.requestsFor("SLOW").empty(); }, 30));
  // Asked while its answer is held back, the slow checker says at once that it still runs.
  // (The loader gives up on the held answer after 20 s: the margin for this thread to ask.)
  auto ask = std::async(std::launch::async, [&slow] { return slow.isThreadRunning(); });
  const bool answered = ask.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  const auto askedMeanwhile = questionsAsked();
  service.release(slowPath);
  ASSERT_TRUE(answered) << "asking whether the check runs waited for the check";
  EXPECT_TRUE(ask.get()) << "the slow service was waited for";
  for (const QuestionAsked& q : askedMeanwhile) EXPECT_NE(q.message, messageFor("2.0")) << "asked before the answer came";
  ASSERT_TRUE(waitUntilEnded(slow, 30));

  std::vector<std::string> expectedMessages, expectedPages;
  for (const Case& c : cases) {
    if (!c.shown) continue;
    expectedMessages.push_back(messageFor(c.shown));
    expectedPages.push_back(ofxVersionChecker::updatePage(c.appId));
  }
  std::vector<std::string> messages;
  for (const QuestionAsked& q : questionsAsked()) {
    EXPECT_EQ(q.title, "New version available");
    EXPECT_FALSE(q.onMainThread);
    messages.push_back(q.message);
  }
  ASSERT_TRUE(browser.waitForCalls(expectedPages.size(), 30));
  std::vector<std::string> pages;
  for (const auto& call : browser.calls()) {
    ASSERT_EQ(call.size(), 1u);
    pages.push_back(call[0]);
  }
  for (auto* list : {&expectedMessages, &messages, &expectedPages, &pages}) std::sort(list->begin(), list->end());
  EXPECT_EQ(messages, expectedMessages);
  EXPECT_EQ(pages, expectedPages);
  for (const Case& c : cases) EXPECT_EQ(service.requestsFor(c.appId).size(), 1u) << "one request for " << c.appId;
}

// The announced text as a JSON string: control characters as \u escapes, other bytes raw.
std::string jsonString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\u%04x", c);
    out += c < 0x20 || c == '"' || c == '\\' ? std::string(escape) : std::string(1, static_cast<char>(c));
  }
  return out + "\"";
}

std::string repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// The question shows the announced text with every control character visible and never more
// than 64 shown characters; whether to ask is still decided on the whole text.
TEST(VersionChecker, ShowsTheAnnouncedTextVisiblyAndAtMost64CharactersOfIt) {
  const std::string e = "\xc3\xa9", ellipsis = "\xe2\x80\xa6";
  struct Case {
    std::string announced;
    std::string shown;
  };
  const Case cases[] = {
      {"1.0.3-beta+build.7", "1.0.3-beta+build.7"},
      {std::string(64, '9'), std::string(64, '9')},
      {std::string(65, '9'), std::string(64, '9') + ellipsis},
      {std::string(10000, '9'), std::string(64, '9') + ellipsis},
      {"0.98" + std::string(100, ' '), "0.98" + std::string(60, ' ') + ellipsis},
      {repeat(e, 64), repeat(e, 64)},
      {repeat(e, 65), repeat(e, 64) + ellipsis},
      {std::string("0.98\0", 5), "0.98\\x00"},
      {std::string("0.98\0 (0.99)", 12), "0.98\\x00 (0.99)"},
      {"0.98" + std::string(200, '\n'), "0.98" + repeat("\\n", 30) + ellipsis},
      {std::string(63, 'a') + "\t", std::string(63, 'a') + ellipsis},
      {"a\tb\rc\x1b" "d\x7f" "e\x01", "a\\tb\\rc\\x1bd\\x7fe\\x01"},
      {"back\\slash", "back\\\\slash"},
      {"\xc2\x85|\xe2\x80\xa8|\xe2\x80\xa9", "\\u0085|\\u2028|\\u2029"},
      // Bytes that are no UTF-8 (a stray C1 byte, a cut character, a surrogate) show as escapes.
      {"0.9\xff|\xc3|\xed\xa0\x80|\x85\x9b", "0.9\\xff|\\xc3|\\xed\\xa0\\x80|\\x85\\x9b"},
      // A direction control would turn the question's own words around.
      {"1.0\xe2\x80\xae.etadpu ytiruces lacitirc", "1.0\\u202e.etadpu ytiruces lacitirc"},
      {"1\xe2\x81\xa7.0\xe2\x80\x8f", "1\\u2067.0\\u200f"},
      {"\xe2\x82\xac\xf0\x9f\x98\x80\xe4\xb8\xad", "\xe2\x82\xac\xf0\x9f\x98\x80\xe4\xb8\xad"},
      // Right-to-left scripts and others show as they are.
      {"\xd9\xa1.\xd9\xa0 \xd7\x92\xd7\xa8\xd7\xa1\xd7\x94 \xd0\xb2\xd0\xb5\xd1\x80\xd1\x81\xd0\xb8\xd1\x8f",
       "\xd9\xa1.\xd9\xa0 \xd7\x92\xd7\xa8\xd7\xa1\xd7\x94 \xd0\xb2\xd0\xb5\xd1\x80\xd1\x81\xd0\xb8\xd1\x8f"},
  };
  VersionService service;
  resetAlertStandIn(false);
  std::vector<std::unique_ptr<ofxVersionChecker>> checkers;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string appId = "SHOWN" + std::to_string(i);
    service.serve("/api/appversions/" + appId + ".inf", {200, "{\"VERSION\":" + jsonString(cases[i].announced) + "}", 0});
    checkers.push_back(std::make_unique<ofxVersionChecker>());
    checkers.back()->checkVersion(appId, "0.98");
  }
  for (auto& checker : checkers) ASSERT_TRUE(waitUntilEnded(*checker, 30));
  std::vector<std::string> expected, messages;
  for (const Case& c : cases) expected.push_back(messageFor(c.shown));
  for (const QuestionAsked& q : questionsAsked()) messages.push_back(q.message);
  std::sort(expected.begin(), expected.end());
  std::sort(messages.begin(), messages.end());
  EXPECT_EQ(messages, expected);
}

TEST(VersionChecker, AsksAboutOneSecondAfterStartAndYesOpensTheUpdatePage) {
  VersionService service;
  FakeBrowser browser;
  resetAlertStandIn(true);
  service.serve("/api/appversions/QB7_TIMING.inf", {200, R"({"VERSION":"0.99"})", 0});
  ofxVersionChecker checker;
  const auto start = Clock::now();
  checker.checkVersion("QB7_TIMING", "0.98");
  ASSERT_TRUE(waitUntilEnded(checker, 30));
  const auto requests = service.requestsFor("QB7_TIMING");
  ASSERT_EQ(requests.size(), 1u);
  const auto delay = requests[0].at - start;
  // The second is slept on the real clock, so it is never short; the bound above it leaves
  // two seconds for the thread to wake and connect on a loaded machine under the sanitizers.
  EXPECT_GE(delay, std::chrono::milliseconds(1000));
  EXPECT_LT(delay, std::chrono::milliseconds(3000));
  ASSERT_TRUE(browser.waitForCalls(1, 30));
  EXPECT_EQ(browser.calls()[0], std::vector<std::string>{LUMIVANE_SITE_URL "/works/qb7_timing/update/"});
}

TEST(VersionChecker, NoOpensNothingAndAsksOnce) {
  VersionService service;
  FakeBrowser browser;
  resetAlertStandIn(false);
  service.serve("/api/appversions/QB7_REFUSED.inf", {200, R"({"VERSION":"0.99"})", 0});
  ofxVersionChecker checker;
  checker.checkVersion("QB7_REFUSED", "0.98");
  ASSERT_TRUE(waitUntilEnded(checker, 30));
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_EQ(questionsAsked().size(), 1u);
  EXPECT_EQ(service.requestsFor("QB7_REFUSED").size(), 1u);
  EXPECT_TRUE(browser.calls().empty());
}

// A failure ends the check with the kit's own lines alone: no service at all, or a document
// the parser gives up on (nesting beyond its limit).
TEST(VersionChecker, FailuresEndTheCheckWithTheKitsLinesAlone) {
  struct Case {
    const char* appId;
    const char* body;  // null: no service
    const char* errorLine;
  };
  const std::string deep = "{\"VERSION\":" + std::string(100000, '[');
  const Case cases[] = {{"QB7_LUMIVANE", nullptr, "[error] ofURLFileLoader "}, {"DEEP", deep.c_str(), nullptr}};
  FakeBrowser browser;
  resetAlertStandIn(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.appId);
    std::unique_ptr<VersionService> service;
    if (c.body) {
      service = std::make_unique<VersionService>();
      service->serve("/api/appversions/" + std::string(c.appId) + ".inf", {200, c.body, 0});
    }
    ofxVersionChecker checker;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    checker.checkVersion(c.appId, "0.98");
    const bool ended = waitUntilEnded(checker, 30);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ended);
    EXPECT_EQ(out, "[ofxJSONElement:warning] Unable to parse " + ofxVersionChecker::documentAddress(c.appId) + "\n");
    if (c.errorLine)
      EXPECT_EQ(err.rfind(c.errorLine, 0), 0u) << err;
    else
      EXPECT_EQ(err, "");
  }
  EXPECT_TRUE(questionsAsked().empty());
  EXPECT_TRUE(browser.calls().empty());
}

// The checker may be destroyed while its thread still runs: the thread goes on with its own
// copies, and the destruction waits neither for the service nor for the user.
TEST(VersionChecker, OutlivesItsCheckerWithoutDelayingIt) {
  VersionService service;
  FakeBrowser browser;
  resetAlertStandIn(true);
  // The reply is held back until the checker is gone; a destruction that waited for it
  // would not return before the loader's own 20 s limit, far past the 10 s bounds below.
  const std::string earlyPath = "/api/appversions/GONE_EARLY.inf";
  service.serve(earlyPath, {200, R"({"VERSION":"3.0"})", 0});
  service.hold(earlyPath);
  service.serve("/api/appversions/NEVER.inf", {200, "", -1});

  auto early = std::make_unique<ofxVersionChecker>();
  early->checkVersion("GONE_EARLY", "0.98");
  ASSERT_TRUE(waitUntil([&] { return !service.requestsFor("GONE_EARLY").empty(); }, 30));
  auto start = Clock::now();
  early.reset();
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(10)) << "did not wait for the slow reply";
  service.release(earlyPath);
  // Reuse the freed memory, so that a thread still reading the checker would see junk.
  std::vector<std::unique_ptr<std::string>> junk;
  for (int i = 0; i < 100; ++i) junk.push_back(std::make_unique<std::string>(64, 'j'));

  auto blocked = std::make_unique<ofxVersionChecker>();
  blocked->checkVersion("NEVER", "0.98");
  for (int i = 0; i < 3000 && service.requestsFor("NEVER").empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(service.requestsFor("NEVER").size(), 1u);
  start = Clock::now();
  blocked.reset();
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(10)) << "did not wait for the blocked request";

  ASSERT_TRUE(browser.waitForCalls(1, 30));
  EXPECT_EQ(browser.calls()[0], std::vector<std::string>{ofxVersionChecker::updatePage("GONE_EARLY")});
  ASSERT_EQ(questionsAsked().size(), 1u);
  EXPECT_EQ(questionsAsked()[0].message, messageFor("3.0"));
  EXPECT_EQ(service.requestsFor("GONE_EARLY").size(), 1u);
  EXPECT_EQ(service.requestsFor("NEVER").size(), 1u);
}
