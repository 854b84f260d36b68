/*
 * Runs run() on a detached thread, tracked by a shared atomic flag that startThread sets and the
 * thread clears once run returns or throws.
 */
#include "ofThread.h"

#include <chrono>
#include <exception>
#include <system_error>
#include <thread>

#include "ofLog.h"

ofThread::ofThread() : running(std::make_shared<std::atomic<bool>>(false)) {}

ofThread::~ofThread() = default;

void ofThread::startThread(bool, bool verbose) {
  // exchange tests and sets in one step, so two concurrent starts launch only one thread.
  if (running->exchange(true)) {
    ofLog(OF_LOG_WARNING, "ofThread", "thread already running");
    return;
  }
  // The thread holds its own reference to the flag.
  std::shared_ptr<std::atomic<bool>> flag = running;
  try {
    std::thread([this, flag, verbose] {
      if (verbose) ofLog(OF_LOG_NOTICE, "ofThread", "thread started");
      // An exception must not end the process from a background thread.
      try {
        run();
      } catch (const std::exception& e) {
        ofLog(OF_LOG_ERROR, "ofThread", std::string("thread ended by an error: ") + e.what());
      } catch (...) {
        ofLog(OF_LOG_ERROR, "ofThread", "thread ended by an error");
      }
      if (verbose) ofLog(OF_LOG_NOTICE, "ofThread", "thread ended");
      flag->store(false);
    }).detach();
  } catch (const std::system_error& e) {
    // Reset so that a later startThread can try again.
    running->store(false);
    ofLog(OF_LOG_ERROR, "ofThread", std::string("could not start thread: ") + e.what());
  }
}

bool ofThread::isThreadRunning() const { return running->load(); }

void ofThread::sleep(long milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void ofThread::run() { threadedFunction(); }

void ofThread::threadedFunction() {}
