// Game random numbers: ranges, the unit disc, and repeatability from a seed.
#include "engine/core/random.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

using namespace engine;

// The draws mix integers, floats and points, so a call that used up a varying amount of the
// generator's state would shift everything after it.
TEST(Random, SameSeedSameSequence) {
  auto draw = [] {
    std::vector<float> out;
    for (int i = 0; i < 50; ++i) {
      out.push_back(static_cast<float>(Random::Range(-10, 10)));
      out.push_back(Random::Value());
      Vec2 p = Random::InsideUnitCircle();
      out.push_back(p.x);
      out.push_back(p.y);
    }
    return out;
  };
  Random::Seed(42);
  auto first = draw();
  Random::Seed(42);
  EXPECT_EQ(draw(), first);
  Random::Seed(43);
  EXPECT_NE(draw(), first);
}

// A fixed seed gives fixed numbers on every platform (our own generator and mappings).
TEST(Random, SeededValuesAreStableAcrossPlatforms) {
  Random::Seed(2024);
  std::vector<int> got;
  got.reserve(8);
  for (int i = 0; i < 8; ++i) got.push_back(Random::Range(0, 1000));
  Random::Seed(2024);
  std::vector<int> again;
  again.reserve(8);
  for (int i = 0; i < 8; ++i) again.push_back(Random::Range(0, 1000));
  EXPECT_EQ(got, again);
  // These numbers pin both the generator and the mapping to a range. Changing either one changes
  // what every saved seed produces.
  EXPECT_EQ(got, (std::vector<int>{518, 693, 441, 811, 463, 397, 312, 556}));
}

TEST(Random, RangeStaysInHalfOpenIntervalAndReachesEveryValue) {
  Random::Seed(7);
  std::vector<int> hits(5);
  for (int i = 0; i < 5000; ++i) {
    int v = Random::Range(3, 8);
    ASSERT_GE(v, 3);
    ASSERT_LT(v, 8);
    // One counter for each value: 3 goes to index 0 and 7 to index 4. The asserts above keep the
    // index in range.
    ++hits[static_cast<std::size_t>(v - 3)];
  }
  for (int h : hits) EXPECT_GT(h, 800);  // about 1000 each
  EXPECT_EQ(Random::Range(5, 5), 5);
  // An empty or reversed range returns its lower bound.
  EXPECT_EQ(Random::Range(5, 2), 5);
  for (int i = 0; i < 100; ++i) {
    // The width here is 4294967295, which does not fit in an int.
    int v = Random::Range(INT_MIN, INT_MAX);
    ASSERT_LT(v, INT_MAX);
  }
  EXPECT_EQ(Random::Range(INT_MAX - 1, INT_MAX), INT_MAX - 1);
}

TEST(Random, ValueAndDiscStayInsideAndSpread) {
  Random::Seed(11);
  double sum = 0;
  int inInnerHalf = 0;
  const int n = 20000;
  for (int i = 0; i < n; ++i) {
    float v = Random::Value();
    ASSERT_GE(v, 0.0f);
    // The upper end is allowed here, unlike in the integer Range.
    ASSERT_LE(v, 1.0f);
    sum += v;
    Vec2 p = Random::InsideUnitCircle();
    ASSERT_LE(p.x * p.x + p.y * p.y, 1.0f);
    // Picking the radius evenly would put half of the points here, not a quarter.
    if (p.Length() < 0.5f) ++inInnerHalf;
  }
  EXPECT_NEAR(sum / n, 0.5, 0.02);
  // Uniform over the area: a quarter of the points lie within radius 0.5.
  EXPECT_NEAR(static_cast<double>(inInnerHalf) / n, 0.25, 0.02);
}
