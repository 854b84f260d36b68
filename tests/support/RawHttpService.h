#pragma once
// A loopback service that answers with raw bytes on its own schedule, for answers a proper
// HTTP server would not give: dripped, never ending, too large. For every connection it
// reads the request head, then runs the script with that connection.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

class RawHttpService {
public:
  struct State;

  class Connection {
  public:
    // Sends the bytes; false once the client has gone or the service is closing.
    bool send(const std::string& bytes);
    // Waits; false early when the client has gone or the service is closing.
    bool pause(std::chrono::milliseconds wait);
    void noteClientLeft();

    int fd = -1;
    State* state = nullptr;
  };
  using Script = std::function<void(Connection&)>;

  explicit RawHttpService(Script script);
  // Closing ends every script at its next send or pause.
  ~RawHttpService();
  RawHttpService(const RawHttpService&) = delete;
  RawHttpService& operator=(const RawHttpService&) = delete;

  std::string base() const;
  // Whether a client has closed its connection while a script was still sending to it.
  bool clientLeft() const;
  bool waitForClientToLeave(double seconds) const;

private:
  std::shared_ptr<State> state;
};
