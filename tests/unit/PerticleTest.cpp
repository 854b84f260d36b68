/*
 * Tests a Gaussian generator driven by scripted rand values, a particle's velocity and lifetime,
 * and a system that runs its particles and deletes the dead ones. Scripted values let each test
 * predict which draws the generator uses and which value it holds back for the next call, so every
 * Gaussian test starts with no value held. Deletions are counted by a tracker that is switched on
 * only around the call under test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "DeleteTracker.h"
#include "ScriptedRand.h"
#include "vxPerticle.h"
#include "vxPerticleSystem.h"

namespace {

// The cases below take rand value 0 as u = −1 and randMax as u = +1.
const int randMax = 2147483647;
// rand values for u = -0.5 and u = +0.5 (to within 5e-10): s = 0.5, m = sqrt(4 ln 2).
const int minusHalf = 536870912;
const int plusHalf = 1610612736;
const double halfM = 0.5 * std::sqrt(4 * std::log(2.0));

// Leaves no Gaussian value waiting, whatever earlier tests left.
void emptyGaussianCache() {
  scriptRand({minusHalf, plusHalf});
  nextGaussian();
  // If no value was held, the first call drew the pair (two calls) and now holds its second, which
  // this call takes. If one was held, the first call returned it without drawing, so the count is
  // 0 and nothing is left.
  if (scriptedRandCalls() == 2) nextGaussian();
  endRandScript();
}

class Gaussian : public testing::Test {
protected:
  void SetUp() override { emptyGaussianCache(); }
  // Ends the script even when an assertion stopped the test early.
  void TearDown() override { endRandScript(); }
};

}  // namespace

TEST_F(Gaussian, OnePairGivesTwoValuesThenANewPairIsDrawn) {
  scriptRand({minusHalf, plusHalf, plusHalf, minusHalf});
  EXPECT_NEAR(nextGaussian(), -halfM, 1e-6);
  EXPECT_EQ(scriptedRandCalls(), 2u);
  EXPECT_NEAR(nextGaussian(), halfM, 1e-6);
  EXPECT_EQ(scriptedRandCalls(), 2u) << "the second value comes from the cache";
  EXPECT_NEAR(nextGaussian(), halfM, 1e-6);
  // The held value is used up, so this call draws the second pair.
  EXPECT_EQ(scriptedRandCalls(), 4u);
  EXPECT_NEAR(nextGaussian(), -halfM, 1e-6);
  EXPECT_EQ(scriptedRandCalls(), 4u);
}

TEST_F(Gaussian, PairsOutsideTheUnitCircleAreThrownAway) {
  struct Case {
    const char* what;
    int r1, r2;
  };
  const Case rejected[] = {
      {"s = 2", 0, 0},
      {"s = 2 at the top", randMax, randMax},
      {"s exactly 1", 0, 1073741824},
      {"s just above 1", randMax, 1073741824},
      {"s = 1.25", 0, plusHalf},
  };
  for (const Case& c : rejected) {
    emptyGaussianCache();
    scriptRand({c.r1, c.r2, minusHalf, plusHalf});
    float first = nextGaussian();
    float second = nextGaussian();
    // Each rejected pair costs two rand calls, and the accepted pair after it gives both values,
    // so four calls in all.
    EXPECT_EQ(scriptedRandCalls(), 4u) << c.what;
    EXPECT_NEAR(first, -halfM, 1e-6) << c.what;
    EXPECT_NEAR(second, halfM, 1e-6) << c.what;
    endRandScript();
  }
}

TEST_F(Gaussian, ATinyRadiusStaysFinite) {
  // Nearest pair to the centre that rand can give: s is about 4e-19, never 0.
  scriptRand({1073741824, 1073741824});
  float a = nextGaussian();
  float b = nextGaussian();
  EXPECT_TRUE(std::isfinite(a));
  // u1 equals u2, so the pair yields the same positive value twice.
  EXPECT_FLOAT_EQ(a, b);
  EXPECT_GT(a, 0);
}

TEST_F(Gaussian, ManyDrawsHaveMeanZeroAndDeviationOne) {
  // A fixed seed makes the run repeatable. With n = 200000 the mean's standard error is about
  // 0.0022, so the 0.01 bound spans over four errors. The tail share's error is about 0.00047, so
  // its 0.003 bound spans over six.
  std::srand(12345);
  const int n = 200000;
  double sum = 0, squares = 0;
  int beyondTwo = 0;
  for (int i = 0; i < n; ++i) {
    double g = nextGaussian();
    sum += g;
    squares += g * g;
    beyondTwo += std::fabs(g) > 2;
  }
  double mean = sum / n;
  double variance = squares / n - mean * mean;
  EXPECT_NEAR(mean, 0, 0.01);
  EXPECT_NEAR(variance, 1, 0.02);
  // A normal law puts 4.55 % of its mass beyond two deviations.
  EXPECT_NEAR(double(beyondTwo) / n, 0.0455, 0.003);
}

TEST_F(Gaussian, ParticleVelocityTakesThreeValuesAndLeavesTheFourthWaiting) {
  scriptRand({minusHalf, plusHalf, plusHalf, minusHalf, minusHalf, plusHalf});
  vxPerticle a(ofVec3f(1, 2, 3), nullptr, ofVec2f(60, 60));
  // The constructor draws three values, each scaled by 0.3, with y lowered by 1. The first pair
  // gives x and y, and the second gives z and holds its other value, hence four calls.
  EXPECT_EQ(scriptedRandCalls(), 4u);
  EXPECT_NEAR(a.particleVel.x, -halfM * 0.3, 1e-6);
  EXPECT_NEAR(a.particleVel.y, halfM * 0.3 - 1, 1e-6);
  EXPECT_NEAR(a.particleVel.z, halfM * 0.3, 1e-6);
  // The next particle's x is the value the previous z draw left waiting.
  vxPerticle b(ofVec3f(), nullptr, ofVec2f());
  // b takes the held value for x and draws one new pair for y and z: two more calls.
  EXPECT_EQ(scriptedRandCalls(), 6u);
  EXPECT_NEAR(b.particleVel.x, -halfM * 0.3, 1e-6);
  EXPECT_NEAR(b.particleVel.y, -halfM * 0.3 - 1, 1e-6);
  EXPECT_NEAR(b.particleVel.z, halfM * 0.3, 1e-6);
}

TEST_F(Gaussian, VelocitiesDriftUpwardWithSpreadPointThree) {
  // Each mean's standard error is 0.3 / sqrt(50000), about 0.0013, well inside 0.01.
  std::srand(777);
  const int n = 50000;
  ofVec3f sum, squares;
  for (int i = 0; i < n; ++i) {
    vxPerticle p(ofVec3f(), nullptr, ofVec2f());
    sum += p.particleVel;
    squares += ofVec3f(p.particleVel.x * p.particleVel.x, p.particleVel.y * p.particleVel.y,
                       p.particleVel.z * p.particleVel.z);
  }
  ofVec3f mean = sum / n;
  EXPECT_NEAR(mean.x, 0, 0.01);
  EXPECT_NEAR(mean.y, -1, 0.01);
  EXPECT_NEAR(mean.z, 0, 0.01);
  EXPECT_NEAR(std::sqrt(squares.x / n - mean.x * mean.x), 0.3, 0.01);
  EXPECT_NEAR(std::sqrt(squares.y / n - mean.y * mean.y), 0.3, 0.01);
  EXPECT_NEAR(std::sqrt(squares.z / n - mean.z * mean.z), 0.3, 0.01);
}

TEST(Perticle, LivesFor144Runs) {
  ofImage_<unsigned char> sprite;
  vxPerticle p(ofVec3f(10, 20, 30), &sprite, ofVec2f(60, 60));
  EXPECT_EQ(p.life, 360);
  EXPECT_EQ(p.sprite, &sprite);
  EXPECT_EQ(p.billboardSize, ofVec2f(60, 60));
  ofVec3f v = p.particleVel;
  p.run();
  EXPECT_EQ(p.particlePos, ofVec3f(10, 20, 30) + v);
  // Each run moves by the velocity and takes 2.5 from life, so 360 / 2.5 = 144 runs. Multiples of
  // 2.5 are exact in float, so exact equality holds.
  EXPECT_EQ(p.life, 357.5f);
  // Runs 2 to 43 leave 360 − 43 × 2.5 = 252.5; the next loop adds 100 runs, reaching 2.5 after
  // 143.
  for (int i = 1; i < 43; ++i) p.run();
  EXPECT_EQ(p.life, 252.5f);
  for (int i = 43; i < 143; ++i) p.run();
  EXPECT_EQ(p.life, 2.5f);
  EXPECT_FALSE(p.isDead());
  p.run();
  // Life of exactly 0 already counts as dead.
  EXPECT_EQ(p.life, 0);
  EXPECT_TRUE(p.isDead());
}

namespace {

class PerticleSystem : public testing::Test {
protected:
  // Stops the tracker even when an assertion ended the test between start and stop.
  void TearDown() override { deleteTracker::stop(); }

  vxPerticle* add(vxPerticleSystem& system, float life) {
    // The system deletes this pointer itself, as the tracker counts below show.
    vxPerticle* p = new vxPerticle(ofVec3f(), &system.spriteImage, system.particleSize);
    p->life = life;
    system.particles.push_back(p);
    return p;
  }
};

}  // namespace

TEST_F(PerticleSystem, StartsEmpty) {
  vxPerticleSystem system;
  EXPECT_TRUE(system.particles.empty());
  EXPECT_EQ(system.particleSize, ofVec2f(0, 0));
  system.run();
  EXPECT_TRUE(system.particles.empty());
}

TEST_F(PerticleSystem, NeighbouringDeathsAreRemovedInOnePassAndTheRestStillRun) {
  vxPerticleSystem system;
  vxPerticle* first = add(system, 100);
  vxPerticle* dying1 = add(system, 2.5f);
  vxPerticle* dying2 = add(system, 1);
  vxPerticle* after = add(system, 50);
  vxPerticle* last = add(system, 2.5f);
  // Lives 2.5 and 1 reach 0 or below in this run. The two dead neighbours and the last element
  // must all go in one pass, without skipping the particle behind them.
  deleteTracker::start();
  system.run();
  deleteTracker::stop();
  ASSERT_EQ(system.particles.size(), 2u);
  EXPECT_EQ(system.particles[0], first);
  EXPECT_EQ(system.particles[1], after);
  EXPECT_EQ(first->life, 97.5f);
  EXPECT_EQ(after->life, 47.5f) << "the particle behind the removed ones runs once";
  EXPECT_EQ(deleteTracker::timesFreed(dying1), 1);
  EXPECT_EQ(deleteTracker::timesFreed(dying2), 1);
  EXPECT_EQ(deleteTracker::timesFreed(last), 1);
  EXPECT_EQ(deleteTracker::timesFreed(first), 0);
  EXPECT_EQ(deleteTracker::timesFreed(after), 0);
}

TEST_F(PerticleSystem, ANewParticleIsDeletedAtIts144thRun) {
  vxPerticleSystem system;
  vxPerticle* p = add(system, 360);
  for (int i = 0; i < 143; ++i) system.run();
  ASSERT_EQ(system.particles.size(), 1u);
  deleteTracker::start();
  system.run();
  deleteTracker::stop();
  EXPECT_TRUE(system.particles.empty());
  EXPECT_EQ(deleteTracker::timesFreed(p), 1);
}

TEST_F(PerticleSystem, EveryoneDyingInOnePassLeavesAnEmptyList) {
  vxPerticleSystem system;
  std::vector<vxPerticle*> all;
  for (int i = 0; i < 6; ++i) all.push_back(add(system, 2.5f));
  deleteTracker::start();
  system.run();
  deleteTracker::stop();
  EXPECT_TRUE(system.particles.empty());
  for (vxPerticle* p : all) EXPECT_EQ(deleteTracker::timesFreed(p), 1);
}

TEST_F(PerticleSystem, DeletesWhatItStillHoldsWhenDestroyed) {
  auto* system = new vxPerticleSystem;
  std::vector<vxPerticle*> held;
  // At life 200 each particle survives the run at 197.5, so only the destructor frees them.
  for (int i = 0; i < 4; ++i) held.push_back(add(*system, 200));
  system->run();
  deleteTracker::start();
  delete system;
  deleteTracker::stop();
  for (vxPerticle* p : held) EXPECT_EQ(deleteTracker::timesFreed(p), 1);
}
