/*
 * Any thread appends calls to a mutex-guarded queue, and the main thread drains it in order.
 */
#include "ofMainThread.h"

#include <deque>
#include <mutex>
#include <thread>

namespace {
std::mutex queueMutex;
std::deque<std::function<void()>> queue;
std::thread::id mainThreadId = std::this_thread::get_id();
}  // namespace

void ofCallOnMainThread(std::function<void()> call) {
  std::lock_guard<std::mutex> lock(queueMutex);
  queue.push_back(std::move(call));
}

void ofRunMainThreadCalls() {
  std::deque<std::function<void()>> due;
  {
    std::lock_guard<std::mutex> lock(queueMutex);
    // Swapping the queue out under the lock lets the calls run unlocked, so a call that queues
    // another waits for the next turn.
    due.swap(queue);
  }
  for (auto& call : due) call();
}

void ofSetMainThread() { mainThreadId = std::this_thread::get_id(); }

bool ofIsMainThread() { return std::this_thread::get_id() == mainThreadId; }
