#pragma once
// A thread of its own for an object: startThread runs run(), and thereby threadedFunction(),
// on a new thread and returns at once. The thread is never joined: the destructor does not
// wait for it, so a derived class must stop touching its members before it is destroyed.
#include <atomic>
#include <memory>

class ofThread {
public:
  ofThread();
  virtual ~ofThread();
  ofThread(const ofThread&) = delete;
  ofThread& operator=(const ofThread&) = delete;

  // blocking is kept for the callers' form; these threads offer no lock to block on.
  // verbose logs the thread's start and end.
  void startThread(bool blocking = true, bool verbose = true);
  // True from startThread until threadedFunction has returned.
  bool isThreadRunning() const;
  // Sleeps the calling thread.
  static void sleep(long milliseconds);

protected:
  virtual void run();
  virtual void threadedFunction();

private:
  // Shared with the thread, so that marking the end never touches a destroyed object.
  std::shared_ptr<std::atomic<bool>> running;
};
