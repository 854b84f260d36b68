/*
 * Tests ofxJSONElement's open and parse on local files and on pages served by a
 * LoopbackHttpServer, and ofLoadURL on addresses that cannot be fetched, checking the result, the
 * null state left after a failure and the exact log line each failure writes. A missing or empty
 * local file is logged to stderr as an error. A parse failure, including one for an empty or
 * unserved page, is logged to stdout as a warning. A failed fetch writes both. writeTemp gives
 * each input its own temp file, and RefusingPort holds a port that refuses every connection.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "LoopbackHttpServer.h"
#include "RawHttpService.h"
#include "ofURLFileLoader.h"
#include "ofxJSONElement.h"

namespace fs = std::filesystem;

namespace {
std::string writeTemp(const std::string& name, const std::string& text) {
  // The process id keeps concurrent runs of the test binary apart, and the name keeps files within
  // one run apart: pid 4321 with "ok.json" gives a path ending in "-4321-ok.json".
  const fs::path path = fs::temp_directory_path() / ("lumivane-json-" + std::to_string(getpid()) + "-" + name);
  // The temporary stream is destroyed at the end of the statement, so the text is flushed and the
  // file closed before the path is returned.
  std::ofstream(path, std::ios::binary) << text;
  return path.string();
}

// A loopback port bound but not listening: held for the test's length, so that no other
// process can take it, and every connection to it is refused.
struct RefusingPort {
  // The socket is made before the constructor body runs; if it fails, bind fails too and port
  // stays 0, which the tests check before use.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  unsigned short port = 0;
  RefusingPort() {
    // The value-initialised address has port 0, so bind lets the kernel pick a free port, which
    // getsockname then reads back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
      port = ntohs(address.sin_port);
  }
  // Closing the descriptor releases the port only when the test ends.
  ~RefusingPort() { close(fd); }
  std::string address() const { return "127.0.0.1:" + std::to_string(port); }
};
}  // namespace

TEST(JsonElement, OpensALocalFile) {
  const std::string path = writeTemp("ok.json", "{\"VERSION\": \"1.2\", \"list\": [1, 2]}");
  ofxJSONElement json;
  ASSERT_TRUE(json.open(path));
  EXPECT_EQ(json["VERSION"].asString(), "1.2");
  EXPECT_EQ(json["list"].size(), 2u);
  fs::remove(path);
}

TEST(JsonElement, MissingOrEmptyFileLogsCouldNotLoad) {
  const std::string empty = writeTemp("empty.json", "");
  // A missing path and a zero-length file give the same error line, so an empty file counts as
  // unreadable rather than as unparseable.
  for (const std::string& path : {std::string("/nonexistent/lumivane.json"), empty}) {
    ofxJSONElement json;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(json.open(path));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[ofxJSONElement:error] Could not load file " + path + "\n");
  }
  fs::remove(empty);
}

TEST(JsonElement, TextThatIsNotOneJsonValueLogsUnableToParse) {
  // The inputs are markup, an object cut off after a key, a complete value followed by extra text,
  // and raw bytes.
  for (const char* text : {"<html>Not found</html>", "{\"VERSION\": ", "{} trailing", "\xff\xfe"}) {
    const std::string path = writeTemp("bad.json", text);
    ofxJSONElement json;
    // Giving the element content first shows that a failed open resets it to null instead of
    // keeping what was there.
    json["left"] = "over";
    testing::internal::CaptureStdout();
    EXPECT_FALSE(json.open(path)) << text;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[ofxJSONElement:warning] Unable to parse " + path + "\n");
    EXPECT_TRUE(json.isNull()) << text;
    fs::remove(path);
  }
}

// jsoncpp throws where nesting goes beyond its stack limit: open and parse give false instead.
TEST(JsonElement, DeepNestingFailsWithoutThrowing) {
  // The three shapes are nested arrays, objects nested through the key "a", and an unclosed deep
  // array under a key.
  const int depth = 100000;
  const std::string documents[] = {
      std::string(depth, '[') + std::string(depth, ']'),
      [&] {
        std::string text;
        for (int i = 0; i < depth; ++i) text += "{\"a\":";
        return text + "1" + std::string(depth, '}');
      }(),
      "{\"VERSION\":" + std::string(depth, '['),
  };
  LoopbackHttpServer server;
  for (size_t i = 0; i < std::size(documents); ++i) {
    // The first 20 characters are enough to tell the three documents apart in a failure message.
    SCOPED_TRACE(documents[i].substr(0, 20));
    ofxJSONElement parsed;
    bool ok = true;
    // ok starts as true, so EXPECT_FALSE fails both when parse returns true and when it throws
    // before assigning.
    EXPECT_NO_THROW(ok = parsed.parse(documents[i]));
    EXPECT_FALSE(ok);
    EXPECT_TRUE(parsed.isNull());

    const std::string path = "/deep" + std::to_string(i) + ".inf";
    server.serve(path, {200, documents[i], 0});
    const std::string file = writeTemp("deep.json", documents[i]);
    // The same document goes through the local-file path and the web path of open, and both must
    // give the warning and a null element.
    for (const std::string& address : {file, server.base() + path}) {
      ofxJSONElement json;
      testing::internal::CaptureStdout();
      // Reset for the same reason as before parse: a throw must not leave an earlier false in
      // place.
      ok = true;
      EXPECT_NO_THROW(ok = json.open(address));
      EXPECT_FALSE(ok);
      EXPECT_EQ(testing::internal::GetCapturedStdout(), "[ofxJSONElement:warning] Unable to parse " + address + "\n");
      EXPECT_TRUE(json.isNull());
    }
    fs::remove(file);
  }
}

TEST(JsonElement, AnyTopLevelValueParses) {
  for (const char* text : {"[1, 2]", "\"text\"", "3.5", "true", "null"}) {
    ofxJSONElement json;
    EXPECT_TRUE(json.parse(text)) << text;
  }
}

TEST(JsonElement, OpensAWebAddressBodyWhateverTheStatus) {
  LoopbackHttpServer server;
  server.serve("/ok.inf", {200, "{\"VERSION\":\"0.99\"}", 0});
  // A 500 status still has its body parsed, as the table below expects the 0.97 document.
  server.serve("/error.inf", {500, "{\"VERSION\":\"0.97\"}", 0});
  server.serve("/page?x=1", {200, "[true]", 0});
  struct Case {
    std::string path;
    std::string expected;
  } cases[] = {{"/ok.inf", "{\"VERSION\":\"0.99\"}"}, {"/error.inf", "{\"VERSION\":\"0.97\"}"}, {"/page?x=1", "[true]"}};
  for (const Case& c : cases) {
    ofxJSONElement json, expected;
    // Comparing against an element parsed from the same text checks the content, not its spacing.
    ASSERT_TRUE(expected.parse(c.expected));
    ASSERT_TRUE(json.open(server.base() + c.path)) << c.path;
    EXPECT_EQ(json, expected) << c.path;
  }
  // One request per open, and the query string reaches the server unchanged.
  ASSERT_EQ(server.requests().size(), 3u);
  EXPECT_EQ(server.requests()[2].path, "/page?x=1");
}

TEST(JsonElement, EmptyOrMissingPageLogsUnableToParse) {
  LoopbackHttpServer server;
  server.serve("/empty.inf", {200, "", 0});
  // The empty body and the path never registered with the server both end as a parse warning, not
  // a load error.
  for (const char* path : {"/empty.inf", "/missing.inf"}) {
    const std::string address = server.base() + path;
    ofxJSONElement json;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(json.open(address));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[ofxJSONElement:warning] Unable to parse " + address + "\n");
  }
}

TEST(UrlLoader, FailuresLogTheReasonAndGiveAnEmptyBody) {
  LoopbackHttpServer plainHttp;
  RefusingPort refusing;
  ASSERT_NE(refusing.port, 0);
  // Three kinds of failure: a refused connection, a TLS handshake against a plain HTTP server, and
  // a port number above 65535.
  const std::string addresses[] = {
      "http://" + refusing.address() + "/a.inf",                               // refused
      "https://127.0.0.1:" + std::to_string(plainHttp.port()) + "/a.inf",  // no TLS at the other end
      "http://127.0.0.1:99999/",                                            // no such port
  };
  for (const std::string& address : addresses) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(ofLoadURL(address), "") << address;
    const std::string err = testing::internal::GetCapturedStderr();
    // rfind with position 0 only matches at the start, so this is a prefix test.
    EXPECT_EQ(err.rfind("[error] ofURLFileLoader ", 0), 0u) << address << ": " << err;
    // Being longer than the bare prefix plus a newline means some reason text follows it.
    EXPECT_GT(err.size(), std::string("[error] ofURLFileLoader \n").size()) << "a reason is given";
  }
}

TEST(UrlLoader, AFailedFetchMakesOpenLogBothLines) {
  RefusingPort refusing;
  ASSERT_NE(refusing.port, 0);
  // A whole version document, but over the loader's 1 MiB.
  const std::string big = R"({"VERSION":"0.99","pad":")" + std::string(2 * 1024 * 1024, 'p') + "\"}";
  // The response declares its full length correctly, so the failure can only come from the size.
  RawHttpService oversized([&big](RawHttpService::Connection& c) {
    c.send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(big.size()) + "\r\n\r\n" + big);
  });
  struct Case {
    std::string address;
    const char* reason;
  } cases[] = {{"http://" + refusing.address() + "/api/appversions/X.inf", "refused"},
               {oversized.base() + "/api/appversions/BIG.inf", "larger than 1 MiB"}};
  for (const Case& c : cases) {
    ofxJSONElement json;
    testing::internal::CaptureStderr();
    // Both streams are captured because a failed fetch logs the loader's error on stderr and then
    // open's parse warning on stdout.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(json.open(c.address));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[ofxJSONElement:warning] Unable to parse " + c.address + "\n");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("[error] ofURLFileLoader ", 0), 0u) << err;
    EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    EXPECT_TRUE(json.isNull());
  }
}
