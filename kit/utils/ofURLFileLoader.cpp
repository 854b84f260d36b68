#include "ofURLFileLoader.h"

#include <sys/socket.h>

#include <Poco/Exception.h>
#include <Poco/Net/Context.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/NetSSL.h>
#include <Poco/Net/RejectCertificateHandler.h>
#include <Poco/Net/SSLManager.h>
#include <Poco/Net/SecureStreamSocket.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/Timespan.h>
#include <Poco/URI.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "ofLog.h"

namespace {
using Clock = std::chrono::steady_clock;

const std::chrono::seconds requestLimit(20);
const std::size_t bodyLimit = 1024 * 1024;

// Set up once: the system's certificate authorities, and a certificate that fails
// verification refuses the connection (never a question on the console).
Poco::Net::Context::Ptr clientContext() {
  static std::once_flag once;
  static Poco::Net::Context::Ptr context;
  std::call_once(once, [] {
    Poco::Net::initializeSSL();
    Poco::Net::SSLManager::InvalidCertificateHandlerPtr reject(new Poco::Net::RejectCertificateHandler(false));
    context = new Poco::Net::Context(Poco::Net::Context::CLIENT_USE, "", Poco::Net::Context::VERIFY_RELAXED, 9, true);
    Poco::Net::SSLManager::instance().initializeClient(nullptr, reject, context);
  });
  return context;
}

// The request's time in all: connection, answer head and body together.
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
// the session, so that the watch has ended before the session closes the descriptor.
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

std::string fetch(const std::string& url, Deadline& deadline) {
  Poco::URI uri(url);
  const bool secure = uri.getScheme() == "https";
  if (!secure && uri.getScheme() != "http") throw Poco::InvalidArgumentException("not an http or https address", url);
  Poco::Net::StreamSocket socket;
  socket.connect(Poco::Net::SocketAddress(uri.getHost(), uri.getPort()), deadline.remaining());
  std::unique_ptr<Poco::Net::HTTPClientSession> session;
  SocketWatch watch(deadline, socket.impl()->sockfd());
  // The session speaks HTTP over the connected socket; for https that socket is the TLS
  // connection, its handshake and certificate check done here, under the watch.
  if (secure)
    session = std::make_unique<Poco::Net::HTTPClientSession>(
        Poco::Net::SecureStreamSocket::attach(socket, uri.getHost(), clientContext()));
  else
    session = std::make_unique<Poco::Net::HTTPClientSession>(socket);

  std::string path = uri.getPathAndQuery();
  if (path.empty()) path = "/";
  Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_GET, path, Poco::Net::HTTPMessage::HTTP_1_1);
  request.setHost(uri.getHost(), uri.getPort());
  session->sendRequest(request);
  Poco::Net::HTTPResponse response;
  std::istream& in = session->receiveResponse(response);
  std::string body;
  char buffer[16384];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    if (body.size() + static_cast<std::size_t>(in.gcount()) > bodyLimit)
      throw GaveUp{"the answer's body is larger than 1 MiB: " + url};
    body.append(buffer, static_cast<std::size_t>(in.gcount()));
  }
  // A cut-off connection may look like the body's end.
  if (deadline.passed()) throw GaveUp{timeoutReason(url)};
  if (in.bad()) throw Poco::IOException("the answer broke off", url);
  return body;
}

void logFailure(const std::string& reason) { ofLog(OF_LOG_ERROR, "ofURLFileLoader " + reason); }
}  // namespace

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
