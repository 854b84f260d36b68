/*
 * Checks that startThread runs threadedFunction on another thread and returns before it ends, that
 * an exception from it is logged to stderr, and that start and end are logged to stdout when
 * asked.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "ofThread.h"

namespace {
// The thread body holds until release is set, so a test can see it running; caller is taken on the
// test's thread when the worker is built.
struct Worker : ofThread {
  std::atomic<bool> release{false};
  std::atomic<bool> ranElsewhere{false};
  bool raise = false;
  std::thread::id caller = std::this_thread::get_id();

  void threadedFunction() override {
    ranElsewhere = std::this_thread::get_id() != caller;
    while (!release) ofThread::sleep(1);
    if (raise) throw std::runtime_error("from the thread");
  }
};

// Polls every 10 ms for up to 500 tries, about 5 s, and reports whether the thread has stopped.
bool waitUntilEnded(const ofThread& thread) {
  for (int i = 0; i < 500 && thread.isThreadRunning(); ++i) ofThread::sleep(10);
  return !thread.isThreadRunning();
}
}  // namespace

TEST(Thread, RunsThreadedFunctionElsewhereAndReturnsAtOnce) {
  Worker worker;
  EXPECT_FALSE(worker.isThreadRunning());
  worker.startThread(false, false);
  EXPECT_TRUE(worker.isThreadRunning()) << "startThread returned while the thread still waits";
  worker.release = true;
  ASSERT_TRUE(waitUntilEnded(worker));
  EXPECT_TRUE(worker.ranElsewhere);
}

TEST(Thread, AnExceptionEndsOnlyTheThread) {
  Worker worker;
  worker.raise = true;
  worker.release = true;
  testing::internal::CaptureStderr();
  worker.startThread(false, false);
  ASSERT_TRUE(waitUntilEnded(worker));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[ofThread:error] thread ended by an error: from the thread\n");
}

TEST(Thread, VerboseLogsStartAndEnd) {
  Worker worker;
  worker.release = true;
  testing::internal::CaptureStdout();
  worker.startThread(false, true);
  ASSERT_TRUE(waitUntilEnded(worker));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[ofThread:notice] thread started\n[ofThread:notice] thread ended\n");
}
