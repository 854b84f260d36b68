#include "ofURLFileLoader.h"

#include <netdb.h>
#include <sys/socket.h>

#include <Poco/Exception.h>
#include <Poco/String.h>
#include <Poco/Net/Context.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/MessageHeader.h>
#include <Poco/Net/NetSSL.h>
#include <Poco/Net/RejectCertificateHandler.h>
#include <Poco/Net/SSLManager.h>
#include <Poco/Net/SecureStreamSocket.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/SocketStream.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/Timespan.h>
#include <Poco/URI.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <istream>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

#include "ofLog.h"

namespace {
using Clock = std::chrono::steady_clock;

const std::chrono::seconds requestLimit(20);
const std::size_t bodyLimit = 1024 * 1024;

// Set up once: the system's certificate authorities, and a certificate that fails
// verification refuses the connection (never a question on the console). Strict, so that
// the certificate's names are checked for every host: relaxed spares hosts on this machine,
// and to know which those are looks the name up once more, where no deadline can stop it.
Poco::Net::Context::Ptr clientContext() {
  static std::once_flag once;
  static Poco::Net::Context::Ptr context;
  std::call_once(once, [] {
    Poco::Net::initializeSSL();
    Poco::Net::SSLManager::InvalidCertificateHandlerPtr reject(new Poco::Net::RejectCertificateHandler(false));
    context = new Poco::Net::Context(Poco::Net::Context::CLIENT_USE, "", Poco::Net::Context::VERIFY_STRICT, 9, true);
    Poco::Net::SSLManager::instance().initializeClient(nullptr, reject, context);
  });
  return context;
}

// The request's time in all: name lookup, connection, answer head and body together.
class Deadline {
public:
  Deadline() : end(Clock::now() + requestLimit) {}

  Poco::Timespan remaining() const {
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(end - Clock::now()).count();
    return Poco::Timespan(left > 0 ? left : 1);
  }
  bool passed() const { return cutOff || Clock::now() >= end; }

  const Clock::time_point end;
  std::atomic<bool> cutOff{false};
};

// Ends the request at its deadline wherever it waits (TLS handshake, answer head, body):
// shutting the connected socket down wakes any read or write blocked on it. Declared after
// the connection, so that the watch has ended before the connection closes the descriptor.
class SocketWatch {
public:
  SocketWatch(Deadline& deadline, int fd)
      : watcher([this, &deadline, fd] {
          std::unique_lock<std::mutex> lock(mutex);
          if (woken.wait_until(lock, deadline.end, [this] { return finished; })) return;
          deadline.cutOff = true;
          ::shutdown(fd, SHUT_RDWR);
        }) {}
  ~SocketWatch() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      finished = true;
    }
    woken.notify_all();
    watcher.join();
  }
  SocketWatch(const SocketWatch&) = delete;
  SocketWatch& operator=(const SocketWatch&) = delete;

private:
  std::mutex mutex;
  std::condition_variable woken;
  bool finished = false;
  std::thread watcher;
};

// A limit reached: the reason is logged as it stands.
struct GaveUp {
  std::string reason;
};

std::string timeoutReason(const std::string& url) { return "time-out: no whole answer within 20 s from " + url; }

// What the lookup's thread leaves for the request; shared, so that the thread may finish
// after the request has given up on it.
struct Lookup {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  int error = 0;
  sockaddr_storage address{};
  socklen_t length = 0;
};

// The first address of the host, an IPv4 one where there is one (as Poco's own lookup
// prefers). getaddrinfo cannot be interrupted, so it runs on a detached thread of its own
// and the request waits for it only until the deadline; a lookup that goes on past it ends
// whenever the name servers let it, touching only the shared state it keeps alive.
Poco::Net::SocketAddress lookUp(const Poco::URI& uri, const Deadline& deadline, const std::string& url) {
  auto lookup = std::make_shared<Lookup>();
  std::thread([lookup, host = uri.getHost(), port = std::to_string(uri.getPort())] {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const int error = getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
    std::lock_guard<std::mutex> lock(lookup->mutex);
    lookup->error = error;
    if (error == 0) {
      const addrinfo* chosen = found;
      for (const addrinfo* a = found; a != nullptr; a = a->ai_next)
        if (a->ai_family == AF_INET) {
          chosen = a;
          break;
        }
      std::memcpy(&lookup->address, chosen->ai_addr, chosen->ai_addrlen);
      lookup->length = chosen->ai_addrlen;
      freeaddrinfo(found);
    }
    lookup->finished = true;
    lookup->done.notify_all();
  }).detach();
  std::unique_lock<std::mutex> lock(lookup->mutex);
  if (!lookup->done.wait_until(lock, deadline.end, [&lookup] { return lookup->finished; }))
    throw GaveUp{timeoutReason(url)};
  if (lookup->error != 0)
    throw GaveUp{"cannot look up " + uri.getHost() + " (" + gai_strerror(lookup->error) + "): " + url};
  return Poco::Net::SocketAddress(reinterpret_cast<const sockaddr*>(&lookup->address), lookup->length);
}

// Appends count bytes of the body, or those that come before the connection ends: false then.
bool readBytes(std::istream& in, std::uint64_t count, std::string& body, const std::string& url) {
  char buffer[16384];
  while (count > 0) {
    in.read(buffer, static_cast<std::streamsize>(std::min<std::uint64_t>(count, sizeof buffer)));
    const auto got = static_cast<std::size_t>(in.gcount());
    if (body.size() + got > bodyLimit) throw GaveUp{"the answer's body is larger than 1 MiB: " + url};
    body.append(buffer, got);
    count -= got;
    if (!in) return false;
  }
  return true;
}

// A line of the chunked framing without its line end; false when the connection ends first,
// or the line is longer than any chunk's size and extensions need.
bool readLine(std::istream& in, std::string& line) {
  line.clear();
  for (int c = in.get(); c != '\n'; c = in.get()) {
    if (c == std::char_traits<char>::eof() || line.size() == 4096) return false;
    line += static_cast<char>(c);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

// Each chunk is a line with its size in hex (extensions may follow after ';' or a blank),
// the bytes, a line end; the body ends at a chunk of size 0, whose trailer is not needed.
bool readChunks(std::istream& in, std::string& body, const std::string& url) {
  std::string line;
  while (readLine(in, line)) {
    const std::size_t digits = std::min(line.find_first_not_of("0123456789abcdefABCDEF"), line.size());
    const bool sized = digits > 0 && digits <= 15;
    if (!sized || (digits < line.size() && std::string_view(" \t;").find(line[digits]) == std::string_view::npos))
      return false;
    const std::uint64_t size = std::stoull(line.substr(0, digits), nullptr, 16);
    if (size == 0) return true;
    if (!readBytes(in, size, body, url) || !readLine(in, line) || !line.empty()) return false;
  }
  return false;
}

// The answer's head: its status line's code and its fields. The status line is read here,
// since Poco keeps a status as an enumeration that the codes an answer may carry overrun.
struct AnswerHead {
  int status = 0;
  Poco::Net::MessageHeader fields;
};

bool readHead(std::istream& in, AnswerHead& head) {
  std::string line;
  if (!readLine(in, line) || line.compare(0, 5, "HTTP/") != 0) return false;
  const std::size_t space = line.find(' ');
  if (space == std::string::npos || line.size() < space + 4) return false;
  head.status = 0;
  for (std::size_t k = space + 1; k < space + 4; ++k) {
    if (line[k] < '0' || line[k] > '9') return false;
    head.status = head.status * 10 + (line[k] - '0');
  }
  if (line.size() > space + 4 && line[space + 4] != ' ') return false;
  head.fields.clear();
  head.fields.read(in);
  // The fields end at an empty line, which Poco leaves to be read.
  int c = in.get();
  if (c == '\r') c = in.get();
  return c == '\n';
}

// The body as its head frames it: chunked, of its Content-Length, or up to the connection's
// end. False when it did not come whole. Poco's own body streams end silently either way.
bool readBody(std::istream& in, const AnswerHead& head, std::string& body, const std::string& url) {
  if (head.status == 204 || head.status == 304) return true;
  if (Poco::icompare(head.fields.get("Transfer-Encoding", ""), "chunked") == 0) return readChunks(in, body, url);
  if (head.fields.has("Content-Length")) {
    const std::string& length = head.fields.get("Content-Length");
    if (length.empty() || length.size() > 18 || length.find_first_not_of("0123456789") != std::string::npos)
      return false;
    return readBytes(in, std::stoull(length), body, url);
  }
  // A body without a frame ends with the connection: only a failed read means it broke off.
  readBytes(in, UINT64_MAX, body, url);
  return !in.bad();
}

std::string fetch(const std::string& url, Deadline& deadline) {
  Poco::URI uri(url);
  const bool secure = uri.getScheme() == "https";
  if (!secure && uri.getScheme() != "http") throw Poco::InvalidArgumentException("not an http or https address", url);
  Poco::Net::StreamSocket socket;
  socket.connect(lookUp(uri, deadline, url), deadline.remaining());
  Poco::Net::StreamSocket connection;
  SocketWatch watch(deadline, socket.impl()->sockfd());
  // For https the connection is TLS over the socket, its handshake and certificate check
  // done here, under the watch.
  connection = secure ? Poco::Net::SecureStreamSocket::attach(socket, uri.getHost(), clientContext()) : socket;
  Poco::Net::SocketStream stream(connection);

  std::string path = uri.getPathAndQuery();
  if (path.empty()) path = "/";
  Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_GET, path, Poco::Net::HTTPMessage::HTTP_1_1);
  request.setHost(uri.getHost(), uri.getPort());
  request.setKeepAlive(false);
  request.write(stream);
  stream.flush();
  std::string reason;
  std::string body = ofReadHttpAnswer(stream, url, reason);
  // A cut-off connection may look like the body's end.
  if (deadline.passed()) throw GaveUp{timeoutReason(url)};
  if (!reason.empty()) throw GaveUp{reason};
  return body;
}

void logFailure(const std::string& reason) { ofLog(OF_LOG_ERROR, "ofURLFileLoader " + reason); }
}  // namespace

std::string ofReadHttpAnswer(std::istream& in, const std::string& url, std::string& reason) {
  reason.clear();
  std::string body;
  try {
    AnswerHead head;
    do {
      if (!readHead(in, head)) {
        reason = "the answer has no HTTP status line: " + url;
        return {};
      }
    } while (head.status == 100);
    if (readBody(in, head, body, url)) return body;
    reason = "the answer broke off: " + url;
  } catch (const GaveUp& g) {
    reason = g.reason;
  } catch (const Poco::Exception& e) {
    reason = e.displayText();
  } catch (const std::exception& e) {
    reason = e.what();
  }
  return {};
}

std::string ofLoadURL(const std::string& url) {
  Deadline deadline;
  try {
    return fetch(url, deadline);
  } catch (const GaveUp& g) {
    logFailure(g.reason);
  } catch (const Poco::Exception& e) {
    logFailure(deadline.passed() ? timeoutReason(url) : e.displayText());
  } catch (const std::exception& e) {
    logFailure(e.what());
  }
  return {};
}
