// A plate's flight onto the canvas, timed by the stage's own clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "testApp.h"

namespace {

const double kPi = 3.14159265358979;

// One run of the stage's plate step, between two readings of the stage's clock.
struct Step {
  float before, after;
  bool flying;
  float end;  // the flight's end time after the step
  ofVec2f grab, pos;
};

// Where the grabbed point of a flight from (-500, 540) to (480, 540) lies at progress p.
float flightX(double p) {
  p = std::clamp(p, 0.0, 1.0);
  return static_cast<float>(-500 + 980 * std::sin(p * kPi / 2));
}

TEST(Flight, LastsAThirdOfASecondAndEndsJustShortOfTheCanvasCentre) {
  auto app = std::make_unique<testApp>();
  app->canvasWidth = 960;
  app->sceneHeight = 1080;
  ImageSet entry;
  entry.plate.setup(200, 100, 200, 100, ofVec2f(-500, 540), 0, false, 20);
  const float startBefore = ofGetElapsedTimef();
  app->startFlyIn(entry, ofVec2f(-500, 540));
  const float startAfter = ofGetElapsedTimef();
  app->plates.push_back(entry);
  EXPECT_EQ(app->plates[0].moveTarget, ofVec2f(480, 540));

  std::vector<Step> steps;
  while (ofGetElapsedTimef() < startAfter + 30) {
    Step s;
    s.before = ofGetElapsedTimef();
    app->movePlates();
    s.after = ofGetElapsedTimef();
    const ImageSet& e = app->plates[0];
    s.flying = e.movingIn;
    s.end = e.moveEndTime;
    s.grab = e.plate.grabPos;
    s.pos = e.plate.platePos;
    steps.push_back(s);
    if (!s.flying) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_FALSE(steps.back().flying) << "the flight never ended";
  ASSERT_GE(steps.size(), 2u);

  // Only a stall of more than 0.1 s between two steps lengthens the flight.
  float stalls = 0;
  float previous = startBefore;
  for (const Step& s : steps) {
    if (s.after - previous > 0.1f) stalls += s.after - previous;
    previous = s.before;
  }
  const float end = steps.back().end;
  EXPECT_GE(end, startBefore + 0.333f - 1e-4f);
  EXPECT_LE(end, startAfter + 0.333f + stalls + 1e-4f);

  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    SCOPED_TRACE(testing::Message() << "step " << i << " at " << s.before << " to " << s.after << ", end " << s.end);
    if (s.flying) {
      EXPECT_LE(s.before, s.end) << "still flying after its end";
      // Eased: fast at the start, slow at the end.
      EXPECT_GE(s.grab.x, flightX(1 - (s.end - s.before) / 0.333) - 0.01f);
      EXPECT_LE(s.grab.x, flightX(1 - (s.end - s.after) / 0.333) + 0.01f);
      EXPECT_NEAR(s.grab.y, 540, 1e-3);
    } else {
      EXPECT_GT(s.after, s.end) << "landed before its end";
    }
  }
  // The step that ends the flight moves the plate no more: it stays where the last step of
  // the flight left it, just short of the canvas centre.
  const Step& landed = steps.back();
  const Step& last = steps[steps.size() - 2];
  EXPECT_EQ(landed.grab, last.grab);
  EXPECT_EQ(landed.pos, last.pos);
  EXPECT_LT(landed.grab.x, 480);
  EXPECT_GT(landed.grab.x, 300);
}

}  // namespace
