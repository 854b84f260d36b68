#pragma once
// An HTTP server on 127.0.0.1 for the tests: answers each path with a set reply and records
// the requests it gets.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

struct HttpReply {
  int status = 200;
  std::string body;
  // Wait before answering; negative waits until the server closes (a service that never answers).
  int delayMs = 0;
};

struct HttpRequestSeen {
  std::string path;
  std::chrono::steady_clock::time_point at;
};

class LoopbackHttpServer {
public:
  // Port 0 takes any free port.
  explicit LoopbackHttpServer(unsigned short port = 0);
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  unsigned short port() const;
  std::string base() const;
  // Paths not set are answered 404 with an empty body.
  void serve(const std::string& path, const HttpReply& reply);
  // Holds the answer for path back, after its delay, until release(path) or the server closes.
  void hold(const std::string& path);
  void release(const std::string& path);
  std::vector<HttpRequestSeen> requests() const;

  struct State;

private:
  std::shared_ptr<State> state;
  struct Running;
  std::unique_ptr<Running> running;
};

// The port of an address such as "http://127.0.0.1:8765".
unsigned short portOf(const std::string& address);
