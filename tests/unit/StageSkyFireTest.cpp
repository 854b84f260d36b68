/*
 * Drives the skybox choice, the fire size and the smoke emission with scripted random draws, so
 * each case fixes both the draws given and how many were taken. The fixture ends the script after
 * each test, so that no leftover draws reach the next one.
 */
#include <gtest/gtest.h>

#include <climits>

#include "ScriptedRand.h"
#include "testApp.h"

namespace {

class ScriptedDraws : public testing::Test {
protected:
  void TearDown() override { endRandScript(); }
};

TEST(SkyboxIndex, WrapsPastEitherEndToTheOtherEnd) {
  struct Case {
    int index, count, expected;
  };
  // Only an index outside the range is replaced: at or past count it becomes 0, and below 0 it
  // becomes count - 1, as 7 and -5 show.
  const Case cases[] = {
      {4, 4, 0},   // the left arrow at the last entry
      {-1, 4, 3},  // the right arrow at the first entry
      {7, 4, 0},   // beyond the end jumps to the start, it is not taken modulo
      {-5, 4, 3},
      {2, 4, 2},
      {0, 4, 0},
      {3, 4, 3},
      {1, 1, 0},   // one entry: both arrows come back to it
      {-1, 1, 0},
      {0, 1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wrapSkyboxIndex(c.index, c.count), c.expected) << c.index << " of " << c.count;
  }
}

TEST_F(ScriptedDraws, TheRandomPickIsOneDrawWithinTheEntries) {
  struct Case {
    int draw, count, expected;
  };
  // The pick is draw % count: INT_MAX = 3 * 715827882 + 1 gives 1, and 5 % 4 gives 1.
  const Case cases[] = {{0, 3, 0}, {2, 3, 2}, {3, 3, 0}, {INT_MAX, 3, 1}, {INT_MAX, 1, 0}, {5, 4, 1}};
  for (const Case& c : cases) {
    scriptRand({c.draw});
    EXPECT_EQ(pickSkyboxIndex(c.count), c.expected) << c.draw << " among " << c.count;
    EXPECT_EQ(scriptedRandCalls(), 1u);
  }
}

TEST_F(ScriptedDraws, WithoutEntriesThePickDrawsNothingAndDividesByNothing) {
  scriptRand({7});
  EXPECT_EQ(pickSkyboxIndex(0), 0);
  EXPECT_EQ(scriptedRandCalls(), 0u);
}

TEST_F(ScriptedDraws, FireDrawsRThenFOnlyWhenRIsNine) {
  struct Case {
    int hits;
    std::vector<int> draws;
    int size;
    size_t calls;
  };
  // The size is f times the plates. r is the first draw % 10, and f is r + 3, or a second draw %
  // 20 when r is 9: three plates with f = 19 give 57.
  const Case cases[] = {
      {1, {9, 6}, 6, 2},    // r = 9: f is a second draw
      {1, {19, 25}, 5, 2},  // r = 19 % 10 = 9, f = 25 % 20 = 5
      {1, {8, 99}, 11, 1},  // r = 8: f = r + 3, no second draw
      {1, {2}, 5, 1},
      {1, {3}, 6, 1},
      {2, {0}, 6, 1},
      {2, {9, 3}, 6, 2},
      {2, {9, 2}, 4, 2},
      {3, {9, 19}, 57, 2},
  };
  for (const Case& c : cases) {
    scriptRand(c.draws);
    EXPECT_EQ(fireSize(c.hits), c.size) << c.hits << " plates, first draw " << c.draws[0];
    EXPECT_EQ(scriptedRandCalls(), c.calls) << c.hits << " plates, first draw " << c.draws[0];
  }
}

// Fire shows above size 5. One plate needs r of 3 or more, or f of 6 or more; two plates show it
// for every r up to 8, since (0 + 3) * 2 = 6, and for f of 3 or more.
TEST_F(ScriptedDraws, OnePlateShowsFireFromRThreeOnTwoPlatesForEveryRBelowNine) {
  for (int r = 0; r <= 8; ++r) {
    scriptRand({r});
    EXPECT_EQ(fireSize(1) > 5, r >= 3) << "one plate, r " << r;
    scriptRand({r});
    EXPECT_TRUE(fireSize(2) > 5) << "two plates, r " << r;
  }
  for (int f = 0; f < 20; ++f) {
    scriptRand({9, f});
    EXPECT_EQ(fireSize(1) > 5, f >= 6) << "one plate, f " << f;
    scriptRand({9, f});
    EXPECT_EQ(fireSize(2) > 5, f >= 3) << "two plates, f " << f;
  }
}

class Smoke : public ScriptedDraws {
protected:
  vxPerticleSystem smoke;
  unsigned char hits[1080] = {};

  void SetUp() override { smoke.particleSize.set(60, 60); }

  void addParticles(int n) {
    for (int k = 0; k < n; ++k)
      smoke.particles.push_back(new vxPerticle(ofVec3f(0, 0, 0), &smoke.spriteImage, smoke.particleSize));
  }
};

TEST_F(Smoke, NoCrossedRowDrawsNothingAndEmitsNothing) {
  scriptRand({0, 0, 0});
  emitSmoke(smoke, hits);
  EXPECT_EQ(scriptedRandCalls(), 0u);
  EXPECT_TRUE(smoke.particles.empty());
}

// With no live particle the chance is draw % 1, which is 0 for any draw, so even INT_MAX emits;
// the particle starts at x 0, at the row's height.
TEST_F(Smoke, TheFirstCrossedRowAlwaysEmitsWhenNoParticleLives) {
  for (int row = 300; row < 310; ++row) hits[row] = 1;
  scriptRand({INT_MAX});
  emitSmoke(smoke, hits);
  ASSERT_FALSE(smoke.particles.empty());
  const vxPerticle& first = *smoke.particles[0];
  EXPECT_EQ(first.particlePos.x, 0);
  EXPECT_EQ(first.particlePos.y, 300);
  EXPECT_EQ(first.particlePos.z, 0);
  EXPECT_EQ(first.sprite, &smoke.spriteImage);
  EXPECT_EQ(first.billboardSize.x, 60);
  EXPECT_EQ(first.billboardSize.y, 60);
}

TEST_F(Smoke, ARowEmitsWithTheChanceOneInLivePlusOne) {
  addParticles(3);
  hits[10] = 1;
  hits[20] = 2;
  scriptRand({1, 2});  // neither is a multiple of 4
  emitSmoke(smoke, hits);
  EXPECT_EQ(scriptedRandCalls(), 2u) << "one draw per crossed row";
  EXPECT_EQ(smoke.particles.size(), 3u);

  scriptRand({5, 8});  // row 10: 5 % 4 misses; row 20: 8 % 4 hits
  emitSmoke(smoke, hits);
  ASSERT_EQ(smoke.particles.size(), 4u);
  EXPECT_EQ(smoke.particles[3]->particlePos.y, 20);
}

}  // namespace
