// The slit rows that a turned plate crosses, counted by the stage's own step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "testApp.h"

namespace {

const double kPi = 3.14159265358979;

// The row i lies inside the rigid rectangle when the point (0, i), in the plate's own frame,
// lies within half its width and half its height.
bool rowInside(float cx, float cy, float w, float h, double angle, int row) {
  double dx = 0 - cx, dy = row - cy;
  double along = dx * std::cos(angle) + dy * std::sin(angle);
  double across = -dx * std::sin(angle) + dy * std::cos(angle);
  return std::fabs(along) < w / 2 && std::fabs(across) < h / 2;
}

TEST(SlitRows, ATurnedPlateCrossesTheRowsWhereTheSlitLineRunsThroughIt) {
  struct Case {
    float x, y, w, h, degrees;
    int first, last;  // the rows crossed, worked out by hand
  };
  // Through the centre of a 200 x 100 plate at 30 degrees the slit line runs 57.735 either
  // way (50 / cos 30); at -45 degrees 70.711 (50 / cos 45); at 80 degrees the width limits
  // it: 100 / sin 80 = 101.543.
  const Case cases[] = {
      {0, 500, 200, 100, 30, 443, 557},
      {0, 500, 200, 100, -45, 430, 570},
      {0, 500, 200, 100, 80, 399, 601},
      {0, 500, 200, 100, 150, 443, 557},
      {30, 500.5f, 200, 100, 30, 0, 0},
      {-60, 300.25f, 200, 100, -20, 0, 0},
      {45, 800, 120, 300, 60, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "plate at " << c.x << ", " << c.y << " turned " << c.degrees);
    auto app = std::make_unique<testApp>();
    app->rowScale = 1;
    app->slitHits = new unsigned char[1080];
    ImageSet entry;
    entry.plate.platePos.set(c.x, c.y);
    entry.plate.plateWidth = c.w;
    entry.plate.plateHeight = c.h;
    entry.plate.plateAngle = static_cast<float>(c.degrees / 180 * kPi);
    app->plates.push_back(entry);
    std::memset(app->slitHits, 7, 1080);

    app->countSlitHits();

    int crossed = 0;
    for (int row = 0; row < 1080; ++row) {
      bool inside = rowInside(c.x, c.y, c.w, c.h, entry.plate.plateAngle, row);
      crossed += inside;
      ASSERT_EQ(app->slitHits[row], inside ? 1 : 0) << "row " << row;
    }
    EXPECT_GT(crossed, 50);
    if (c.first) {
      EXPECT_EQ(app->slitHits[c.first - 1], 0);
      EXPECT_EQ(app->slitHits[c.first], 1);
      EXPECT_EQ(app->slitHits[c.last], 1);
      EXPECT_EQ(app->slitHits[c.last + 1], 0);
    }
    delete[] app->slitHits;
  }
}

}  // namespace
