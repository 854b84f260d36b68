#include "LoopbackHttpServer.h"

#include <Poco/Net/HTTPRequestHandler.h>
#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPServer.h>
#include <Poco/Net/HTTPServerParams.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/ThreadPool.h>
#include <Poco/URI.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>

// mutex guards every field; changed is notified on each request, each release and on closing.
struct LoopbackHttpServer::State {
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  std::map<std::string, HttpReply> replies;
  std::set<std::string> held;
  std::vector<HttpRequestSeen> seen;
  bool closing = false;
};

namespace {
class Handler : public Poco::Net::HTTPRequestHandler {
public:
  explicit Handler(std::shared_ptr<LoopbackHttpServer::State> state) : state(std::move(state)) {}

  void handleRequest(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response) override {
    HttpReply reply{404, "", 0};
    {
      std::unique_lock<std::mutex> lock(state->mutex);
      // The request is recorded before any wait, so requests() shows it even while its answer is
      // held.
      state->seen.push_back({request.getURI(), std::chrono::steady_clock::now()});
      state->changed.notify_all();
      // Matching uses the request URI as sent, query included, so "/a?x=1" does not find a reply
      // served for "/a".
      auto found = state->replies.find(request.getURI());
      if (found != state->replies.end()) reply = found->second;
      // A negative delay holds the answer until the server closes; a delay of 0 or more ends early
      // when closing is set.
      if (reply.delayMs < 0)
        state->changed.wait(lock, [&] { return state->closing; });
      else
        state->changed.wait_for(lock, std::chrono::milliseconds(reply.delayMs), [&] { return state->closing; });
      // The reply was copied before waiting, so serve() calls made after the request arrived do
      // not change its answer.
      state->changed.wait(lock, [&] { return state->closing || state->held.count(request.getURI()) == 0; });
      // On closing the handler returns without sending, so no handler is still blocked when the
      // pool is joined.
      if (state->closing) return;
    }
    response.setStatus(static_cast<Poco::Net::HTTPResponse::HTTPStatus>(reply.status));
    response.setContentLength(static_cast<std::streamsize>(reply.body.size()));
    response.send() << reply.body;
  }

private:
  std::shared_ptr<LoopbackHttpServer::State> state;
};

class Factory : public Poco::Net::HTTPRequestHandlerFactory {
public:
  explicit Factory(std::shared_ptr<LoopbackHttpServer::State> state) : state(std::move(state)) {}
  Poco::Net::HTTPRequestHandler* createRequestHandler(const Poco::Net::HTTPServerRequest&) override {
    return new Handler(state);
  }

private:
  std::shared_ptr<LoopbackHttpServer::State> state;
};
}  // namespace

struct LoopbackHttpServer::Running {
  // The pool has 2 to 32 threads, which leaves room for the 30 request threads the params allow.
  Poco::ThreadPool pool{2, 32};
  std::unique_ptr<Poco::Net::HTTPServer> server;
  unsigned short port = 0;
};

LoopbackHttpServer::LoopbackHttpServer(unsigned short port)
    : state(std::make_shared<State>()), running(std::make_unique<Running>()) {
  Poco::Net::ServerSocket socket;
  // The second argument turns on address reuse; listen's 64 is the backlog of pending connections.
  socket.bind(Poco::Net::SocketAddress("127.0.0.1", port), true);
  socket.listen(64);
  running->port = socket.address().port();
  auto* params = new Poco::Net::HTTPServerParams;
  params->setMaxThreads(30);
  // With keep-alive off, each connection carries one request.
  params->setKeepAlive(false);
  running->server = std::make_unique<Poco::Net::HTTPServer>(new Factory(state), running->pool, socket, params);
  running->server->start();
}

LoopbackHttpServer::~LoopbackHttpServer() {
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    // closing is set under the lock before the notify, so a handler that checks it and then waits
    // cannot miss the wake-up.
    state->closing = true;
  }
  state->changed.notify_all();
  // Handlers blocked on a hold or a negative delay have already been woken, so stopping the server
  // and joining the pool can finish.
  running->server->stopAll(true);
  running->pool.joinAll();
}

unsigned short LoopbackHttpServer::port() const { return running->port; }

std::string LoopbackHttpServer::base() const { return "http://127.0.0.1:" + std::to_string(running->port); }

void LoopbackHttpServer::serve(const std::string& path, const HttpReply& reply) {
  std::lock_guard<std::mutex> lock(state->mutex);
  // Replaces any reply served earlier for the same path.
  state->replies[path] = reply;
}

void LoopbackHttpServer::hold(const std::string& path) {
  std::lock_guard<std::mutex> lock(state->mutex);
  state->held.insert(path);
}

void LoopbackHttpServer::release(const std::string& path) {
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    state->held.erase(path);
  }
  // Wakes the handlers so that those waiting on this path send their answer.
  state->changed.notify_all();
}

std::vector<HttpRequestSeen> LoopbackHttpServer::requests() const {
  std::lock_guard<std::mutex> lock(state->mutex);
  // Returns a copy taken under the lock, in arrival order.
  return state->seen;
}

unsigned short portOf(const std::string& address) { return Poco::URI(address).getPort(); }
