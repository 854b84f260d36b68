// A plate's flight onto the canvas, on the stage's clock stepped by the test a frame at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "HeldClock.h"
#include "testApp.h"

namespace {

const double kPi = 3.14159265358979;

// One run of the stage's plate step at one reading of the stage's clock.
struct Step {
  float at;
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
  const float start = 5;
  const float frame = 1.0f / 60;
  HeldClock clock(start);
  auto app = std::make_unique<testApp>();
  app->canvasWidth = 960;
  app->sceneHeight = 1080;
  ImageSet entry;
  entry.plate.setup(200, 100, 200, 100, ofVec2f(-500, 540), 0, false, 20);
  app->startFlyIn(entry, ofVec2f(-500, 540));
  app->plates.push_back(entry);
  EXPECT_EQ(app->plates[0].moveTarget, ofVec2f(480, 540));

  // At most 30 seconds of frames.
  std::vector<Step> steps;
  for (int i = 0; i < 30 * 60; ++i) {
    clock.set(start + i * frame);
    Step s;
    s.at = ofGetElapsedTimef();
    app->movePlates();
    const ImageSet& e = app->plates[0];
    s.flying = e.movingIn;
    s.end = e.moveEndTime;
    s.grab = e.plate.grabPos;
    s.pos = e.plate.platePos;
    steps.push_back(s);
    if (!s.flying) break;
  }
  ASSERT_FALSE(steps.back().flying) << "the flight never ended";
  ASSERT_GE(steps.size(), 2u);

  // Frames on time never lengthen the flight.
  EXPECT_FLOAT_EQ(steps.back().end, start + 0.333f);

  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    SCOPED_TRACE(testing::Message() << "step " << i << " at " << s.at << ", end " << s.end);
    if (s.flying) {
      EXPECT_LE(s.at, s.end) << "still flying after its end";
      // Eased: fast at the start, slow at the end.
      EXPECT_NEAR(s.grab.x, flightX(1 - (s.end - s.at) / 0.333), 0.01f);
      EXPECT_NEAR(s.grab.y, 540, 1e-3);
    } else {
      EXPECT_GT(s.at, s.end) << "landed before its end";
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
