// The answer's body is taken only as whole as its head frames it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "RawHttpService.h"
#include "ofURLFileLoader.h"

namespace {
// The document is 18 bytes, hex 12; the lengths and chunk sizes below are measured against it.
const std::string document = R"({"VERSION":"0.99"})";
const std::string chunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

struct Case {
  const char* name;
  std::string answer;
};

// Sends the answer, then closes the connection.
RawHttpService::Script closingAfter(const std::string& answer) {
  return [answer](RawHttpService::Connection& c) { c.send(answer); };
}
}  // namespace

TEST(UrlLoaderBody, ABodyThatEndsShortOfItsFrameIsAFailure) {
  // Each answer either ends with the connection closing before its frame is whole or carries a
  // frame that does not parse: Content-Length 19 wants one byte more, a chunk of hex 20 wants 32
  // bytes, and hex 10 declares 16 bytes where 18 follow.
  const Case cases[] = {
      {"far short of its length", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\n" + document},
      {"a byte short of its length", "HTTP/1.1 200 OK\r\nContent-Length: 19\r\n\r\n" + document},
      {"no body for its length", "HTTP/1.0 200 OK\r\nContent-Length: 18\r\n\r\n"},
      {"chunks without the last", chunkedHead + "12\r\n" + document + "\r\n"},
      {"within a chunk", chunkedHead + "20\r\n" + document},
      {"before a chunk's line end", chunkedHead + "12\r\n" + document},
      {"within the last chunk's line", chunkedHead + "12\r\n" + document + "\r\n0"},
      {"no chunk at all", chunkedHead},
      {"a chunk longer than its size", chunkedHead + "10\r\n" + document + "\r\n0\r\n\r\n"},
      {"a size that is not hex", chunkedHead + "x12\r\n" + document + "\r\n0\r\n\r\n"},
  };
  // Each case runs its own service, so a connection left over from one case cannot feed the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawHttpService service(closingAfter(c.answer));
    const std::string address = service.base() + "/a.inf";
    testing::internal::CaptureStderr();
    // A broken-off answer gives an empty result and a single error line naming the address.
    EXPECT_EQ(ofLoadURL(address), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[error] ofURLFileLoader the answer broke off: " + address + "\n");
  }
}

// In the chunked case, 5 bytes and hex D (13) bytes make up the 18; the chunk extension after ';'
// and the trailer line are both left out of the body.
TEST(UrlLoaderBody, AWholeBodyIsTakenAsItsHeadFramesIt) {
  // Framed bodies are read to their frame's end while the service keeps the connection open.
  const Case framed[] = {
      {"its length", "HTTP/1.1 200 OK\r\nContent-Length: 18\r\n\r\n" + document},
      {"chunks", chunkedHead + "5\r\n{\"VER\r\nD;ext=\"a;b\"\r\nSION\":\"0.99\"}\r\n0\r\nX-Trailer: t\r\n\r\n"},
      {"chunks with blanks before the line ends", chunkedHead + "12 \r\n" + document + "\r\n0 \r\n\r\n"},
      {"after a 100 Continue", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 18\r\n\r\n" + document},
  };
  // Bodies without a frame end with the connection.
  const Case closed[] = {
      {"HTTP/1.1, Connection: close", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + document},
      {"HTTP/1.0", "HTTP/1.0 200 OK\r\n\r\n" + document},
  };
  auto expectWhole = [](const Case& c, const RawHttpService::Script& script) {
    SCOPED_TRACE(c.name);
    RawHttpService service(script);
    testing::internal::CaptureStderr();
    EXPECT_EQ(ofLoadURL(service.base() + "/a.inf"), document);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  };
  for (const Case& c : framed) {
    const std::string answer = c.answer;
    expectWhole(c, [answer](RawHttpService::Connection& conn) {
      // The 60 s pause keeps the connection open after the answer, so the loader can return the
      // document only by stopping at the end of the frame rather than waiting for the close.
      if (conn.send(answer)) conn.pause(std::chrono::milliseconds(60000));
    });
  }
  for (const Case& c : closed) expectWhole(c, closingAfter(c.answer));
}

// A 204 or 304 head is the whole answer: with the connection still held open, the loader must
// return an empty body and log nothing.
TEST(UrlLoaderBody, NoContentAndNotModifiedHaveNoBody) {
  for (const char* status : {"204 No Content", "304 Not Modified"}) {
    SCOPED_TRACE(status);
    RawHttpService service([status](RawHttpService::Connection& c) {
      if (c.send(std::string("HTTP/1.1 ") + status + "\r\n\r\n")) c.pause(std::chrono::milliseconds(60000));
    });
    testing::internal::CaptureStderr();
    EXPECT_EQ(ofLoadURL(service.base() + "/a.inf"), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
}
