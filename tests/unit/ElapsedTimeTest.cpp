// The kit's clock held by a test, and running again once the test lets go.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "HeldClock.h"
#include "ofUtils.h"

namespace {

TEST(ElapsedTime, HeldUntilReleasedThenRunsAgainFromARestart) {
  {
    HeldClock clock(100);
    EXPECT_EQ(ofGetElapsedTimef(), 100.0f);
    clock.advance(0.25f);
    EXPECT_EQ(ofGetElapsedTimef(), 100.25f);
  }
  const float released = ofGetElapsedTimef();
  EXPECT_LT(released, 100.0f) << "released, the clock starts again from zero";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (ofGetElapsedTimef() == released && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_GT(ofGetElapsedTimef(), released) << "released, the clock runs";
}

}  // namespace
