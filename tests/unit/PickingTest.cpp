#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>

#include "testApp.h"

namespace {

// A stage in a 1248 x 702 window, as the shell sets it up, without opening a window.
class Picking : public testing::Test {
protected:
  testApp* app = nullptr;
  const float W = 1248, H = 702;

  void SetUp() override {
    app = new testApp();
    app->sceneWidth = 1920;
    app->sceneHeight = 1080;
    app->canvasWidth = 960;
    app->slitWidth = 10;
    app->fov = 60;
    ofSetWindowShape(1248, 702);
    app->windowResized(1248, 702);
  }
  void TearDown() override { delete app; }

  // Where a canvas point shows in the window, through the draw's fit, turn and perspective.
  ofVec2f project(float cx, float cy, float degrees) {
    double s = app->viewScale;
    double a = degrees / 180.0 * PI;
    double sx = cx + 970 - 960;
    double x = 960 + sx * std::cos(a), y = cy, z = -sx * std::sin(a);
    double wx = (W - 1920 * s) * 0.5 + x * s, wy = (H - 1080 * s) * 0.5 + y * s, wz = z * s;
    double D = (H / 2) / std::tan(30.0 / 180.0 * PI);
    double t = D / (D - wz);
    return ofVec2f(static_cast<float>(W / 2 + (wx - W / 2) * t), static_cast<float>(H / 2 + (wy - H / 2) * t));
  }
};

TEST_F(Picking, CanvasPointsProjectedIntoTheWindowPickBackToThemselves) {
  const float angles[] = {0, 10, 30, 45, 60, 89, 91, 135, 180, 200, 260, 280, 315, 350, -30, 400};
  const ofVec2f points[] = {{100, 200}, {480, 540}, {900, 1000}, {5, 5}, {-300, 700}};
  for (float angle : angles) {
    for (ofVec2f p : points) {
      app->sceneAngle = angle;
      ofVec2f w = project(p.x, p.y, angle);
      ofVec2f picked = app->canvasFromCrossPoint(app->CALC_CROSS_POINT3D(w.x, w.y));
      EXPECT_NEAR(picked.x, p.x, 0.05) << "angle " << angle << " point " << p.x << "," << p.y;
      EXPECT_NEAR(picked.y, p.y, 0.05) << "angle " << angle << " point " << p.x << "," << p.y;
    }
  }
}

TEST_F(Picking, BeyondTheHorizonAPositionTakesTheFarEndOfItsHalf) {
  struct Case {
    float angle, x, expected;
  };
  const Case cases[] = {
      {135, 0, 1440},    // far left
      {45, 1247, 1440},  // far right
      {225, 1247, -480},
      {315, 0, -480},
  };
  for (const Case& c : cases) {
    app->sceneAngle = c.angle;
    EXPECT_FLOAT_EQ(app->convertInserterPos(c.x, 351, 480).x, c.expected) << c.angle;
  }
}

// Canvas points in front of the eye, on both halves of the turned plane, are taken where they
// lie: the far-side rule replaces none of them, in every range of turns its table tells apart.
TEST_F(Picking, VisiblePointsOfATurnedSceneAreAcceptedWhereTheyLie) {
  const float angles[] = {20, 60, 100, 160, 200, 250, 290, 340, -40, 420};
  const ofVec2f points[] = {{-400, 300}, {-150, 540}, {60, 900}, {400, 100}, {700, 700}};
  const double D = (H / 2) / std::tan(30.0 / 180.0 * PI);
  for (float angle : angles) {
    for (ofVec2f p : points) {
      SCOPED_TRACE(testing::Message() << "angle " << angle << " point " << p.x << "," << p.y);
      // Its depth before the eye: the case lies in front of it, away from the horizon.
      double sx = (p.x + 970 - 960) * app->viewScale;
      ASSERT_LT(-sx * std::sin(angle / 180.0 * PI), 0.7 * D);
      app->sceneAngle = angle;
      ofVec2f w = project(p.x, p.y, angle);
      ofVec2f picked = app->convertInserterPos(w.x, w.y, 480);
      EXPECT_NEAR(picked.x, p.x, 0.1);
      EXPECT_NEAR(picked.y, p.y, 0.1);
    }
  }
}

TEST_F(Picking, UnturnedSceneReturnsTheWindowPositionAndClampsToTheMargin) {
  app->sceneAngle = 0;
  ofVec2f cross = app->CALC_CROSS_POINT3D(700, 300);
  EXPECT_FLOAT_EQ(cross.x, 700);
  EXPECT_FLOAT_EQ(cross.y, 300);
  // No hit is accepted at 0 degrees: left of centre is the far end of the ribbon's half.
  EXPECT_FLOAT_EQ(app->convertInserterPos(700, 300, 480).x, 1440);
  EXPECT_FLOAT_EQ(app->convertInserterPos(W / 2, 300, 480).x, -480);
  EXPECT_FLOAT_EQ(app->convertInserterPos(100, -5000, 480).y, -480);
  EXPECT_FLOAT_EQ(app->convertInserterPos(100, 5000, 480).y, 1080 + 480);
}

TEST_F(Picking, TheSceneAngleIsFoldedIntoOneTurnByAPickThatHitsOffThePlane) {
  struct Case {
    float before, after;
  };
  for (Case c : {Case{-30, 330}, Case{400, 40}, Case{720, 0}}) {
    app->sceneAngle = c.before;
    app->CALC_CROSS_POINT3D(900, 300);
    EXPECT_FLOAT_EQ(app->sceneAngle, c.after) << c.before;
  }
}

TEST(RayTriangle, TheWholeLineIsIntersectedAndTheHitWrittenWhateverTheResult) {
  ofVec3f V0(0, 0, 0), V1(10, 0, 0), V2(0, 10, 0);
  ofVec3f I;
  // Meets the plane outside the triangle.
  EXPECT_EQ(intersect3D_RayTriangle(ofVec3f(20, 20, 5), ofVec3f(20, 20, -5), V0, V1, V2, &I), 0);
  EXPECT_EQ(I, ofVec3f(20, 20, 0));
  // The hit lies behind P0.
  EXPECT_EQ(intersect3D_RayTriangle(ofVec3f(2, 2, 5), ofVec3f(2, 2, 10), V0, V1, V2, &I), 1);
  EXPECT_EQ(I, ofVec3f(2, 2, 0));
  // Parallel off the plane, in the plane, degenerate triangle: I untouched.
  I.set(7, 7, 7);
  EXPECT_EQ(intersect3D_RayTriangle(ofVec3f(0, 0, 1), ofVec3f(5, 5, 1), V0, V1, V2, &I), 0);
  EXPECT_EQ(intersect3D_RayTriangle(ofVec3f(0, 0, 0), ofVec3f(5, 5, 0), V0, V1, V2, &I), 2);
  EXPECT_EQ(intersect3D_RayTriangle(ofVec3f(0, 0, 1), ofVec3f(0, 0, -1), V0, V1, ofVec3f(20, 0, 0), &I), -1);
  EXPECT_EQ(I, ofVec3f(7, 7, 7));
}

TEST(Extension, LowerCasedLastDotBlanksAfterTheFirstCharacterRemoved) {
  struct Case {
    const char* path;
    const char* ext;
  };
  const Case cases[] = {
      {"a.JPG", "jpg"},           {"b.Png", "png"},
      {"c.txt", "txt"},           {"photo.jpg ", "jpg"},
      {"photo.", ""},             {"photo", ""},
      {"/pics.d/photo", "d/photo"}, {"/home/x/my.pics/p.TGA", "tga"},
      {"x. jpg", " jpg"},         {"x.j p g", "jpg"},
  };
  for (const Case& c : cases) EXPECT_EQ(GetExtension(c.path), c.ext) << c.path;
  EXPECT_EQ(GetExtension(std::string("y.png\0\0", 7)), "png");
}

TEST(PlateHit, NonZeroWindingOnTheRigidRectangle) {
  vxDrag2DPlate plate;
  plate.platePos.set(100, 100);
  plate.plateWidth = 200;
  plate.plateHeight = 100;
  struct Case {
    float angle, x, y;
    bool hit;
  };
  const Case cases[] = {
      {0, 100, 100, true},      {0, 199, 149, true},  {0, 201, 100, false}, {0, 100, 151, false},
      {0, 0.5f, 50.5f, true},   {static_cast<float>(PI / 2), 100, 190, true},  // turned a quarter: 100 wide
      {static_cast<float>(PI / 2), 190, 100, false}, {static_cast<float>(PI / 4), 160, 160, true},
      {static_cast<float>(PI / 4), 190, 40, false},
  };
  for (const Case& c : cases) {
    plate.plateAngle = c.angle;
    EXPECT_EQ(plateContains(plate, ofVec2f(c.x, c.y)), c.hit) << c.angle << " " << c.x << "," << c.y;
  }
}

TEST(StartAngle, WithinTenDegreesInStepsOfAThousandth) {
  testApp app;
  std::srand(7);
  std::set<long> seen;
  for (int i = 0; i < 5000; ++i) {
    double degrees = app.startAngle() / PI * 180.0;
    ASSERT_GE(degrees, -10.0001);
    ASSERT_LT(degrees, 10.0);
    double thousandths = degrees * 1000;
    EXPECT_NEAR(thousandths, std::round(thousandths), 0.02) << degrees;
    seen.insert(std::lround(thousandths));
  }
  EXPECT_GT(seen.size(), 4000u) << "spread over the range";
}

}  // namespace
