/*
 * Runs a loopback listener whose acceptor thread starts one thread per connection; each thread
 * reads the request head, then hands the socket to the script. All threads share one State, and
 * every wait polls in short steps that check closing. So the destructor's flag stops the acceptor,
 * and each script at its next send or pause, before the threads are joined.
 */
#include "RawHttpService.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

struct RawHttpService::State {
  Script script;
  int listener = -1;
  unsigned short port = 0;
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  bool closing = false;
  bool clientLeft = false;
  std::thread acceptor;
  // The acceptor appends to this under mutex; it is joined only after the acceptor has ended, when
  // the vector no longer grows.
  std::vector<std::thread> connections;

  bool isClosing() const {
    std::lock_guard<std::mutex> lock(mutex);
    return closing;
  }
};

namespace {
// Polls in short steps so that closing the service is noticed.
bool waitFor(int fd, short events, const RawHttpService::State& state) {
  while (!state.isClosing()) {
    pollfd p{fd, events, 0};
    const int ready = poll(&p, 1, 50);
    if (ready > 0) return true;
    if (ready < 0) return false;
  }
  return false;
}

bool readRequestHead(int fd, const RawHttpService::State& state) {
  std::string head;
  char c;
  // Each recv takes one byte, so no byte after the blank line that ends the head is consumed.
  while (head.find("\r\n\r\n") == std::string::npos) {
    if (!waitFor(fd, POLLIN, state) || recv(fd, &c, 1, 0) != 1) return false;
    head += c;
  }
  return true;
}

void serve(int fd, RawHttpService::State* state) {
  if (readRequestHead(fd, *state)) {
    RawHttpService::Connection connection;
    connection.fd = fd;
    connection.state = state;
    state->script(connection);
  }
  close(fd);
}
}  // namespace

void RawHttpService::Connection::noteClientLeft() {
  std::lock_guard<std::mutex> lock(state->mutex);
  state->clientLeft = true;
  state->changed.notify_all();
}

bool RawHttpService::Connection::send(const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    if (!waitFor(fd, POLLOUT, *state)) return false;
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    // A full buffer after POLLOUT waits again instead of counting as a departure; any other error,
    // or a zero return, notes the client as gone. MSG_NOSIGNAL keeps a closed peer from raising
    // SIGPIPE.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (n <= 0) {
      noteClientLeft();
      return false;
    }
    sent += static_cast<size_t>(n);
  }
  return true;
}

bool RawHttpService::Connection::pause(std::chrono::milliseconds wait) {
  const auto end = std::chrono::steady_clock::now() + wait;
  while (std::chrono::steady_clock::now() < end) {
    if (state->isClosing()) return false;
    pollfd p{fd, POLLIN | POLLRDHUP, 0};
    char c;
    // A readable socket whose peek gives 0 or an error means the peer closed or reset; peeking
    // leaves any data it sent in place.
    if (poll(&p, 1, 20) > 0 && recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) <= 0) {
      noteClientLeft();
      return false;
    }
  }
  return true;
}

RawHttpService::RawHttpService(Script script) : state(std::make_shared<State>()) {
  state->script = std::move(script);
  state->listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (bind(state->listener, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(state->listener, 16) != 0 ||
      getsockname(state->listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    close(state->listener);
    throw std::runtime_error("RawHttpService: no loopback port");
  }
  state->port = ntohs(address.sin_port);
  State* s = state.get();
  // The raw pointer stays valid for this thread because the destructor joins the thread while
  // state still holds the State.
  state->acceptor = std::thread([s] {
    while (waitFor(s->listener, POLLIN, *s)) {
      const int fd = accept(s->listener, nullptr, nullptr);
      if (fd < 0) continue;
      std::lock_guard<std::mutex> lock(s->mutex);
      s->connections.emplace_back(serve, fd, s);
    }
  });
}

RawHttpService::~RawHttpService() {
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    state->closing = true;
  }
  state->changed.notify_all();
  state->acceptor.join();
  for (std::thread& t : state->connections) t.join();
  close(state->listener);
}

std::string RawHttpService::base() const { return "http://127.0.0.1:" + std::to_string(state->port); }

bool RawHttpService::clientLeft() const {
  std::lock_guard<std::mutex> lock(state->mutex);
  return state->clientLeft;
}

bool RawHttpService::waitForClientToLeave(double seconds) const {
  std::unique_lock<std::mutex> lock(state->mutex);
  // The predicate is checked first under the lock, so a departure noted before the call returns
  // true at once.
  return state->changed.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return state->clientLeft; });
}
