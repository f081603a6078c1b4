#include "platform/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <vector>

namespace bz {
namespace {

// Published reference outputs: a generator that differs from them would not replay
// recorded runs on another build.
TEST(Random, MatchesTheReferenceGenerators) {
  // splitmix64 from 0 fills the state.
  EXPECT_EQ(Random(0).state(), (std::array<uint64_t, 4>{0xe220a8397b1dcdafull, 0x6e789e6aa1b965f4ull,
                                                        0x06c45d188009454full, 0xf88bb8a8724c81ecull}));
  Random r;
  r.setState({1, 2, 3, 4});
  EXPECT_EQ(r.next(), 11520u);
  EXPECT_EQ(r.next(), 0u);
  EXPECT_EQ(r.next(), 1509978240u);
  EXPECT_EQ(r.next(), 1215971899390074240u);
}

TEST(Random, FixedSeedGivesFixedDraws) {
  Random r(42);
  r.next();  // draws interleave, as in a game
  r.seed(42);
  std::vector<int> ints;
  for (int i = 0; i < 10; ++i) ints.push_back(r.range(0, 100));
  EXPECT_EQ(ints, (std::vector<int>{42, 2, 9, 93, 76, 84, 54, 7, 58, 85}));

  r.seed(42);
  const float reals[] = {-0.832274079f, -0.242039517f, 0.360086888f, 0.849385977f, 0.983607888f};
  for (float expected : reals) EXPECT_FLOAT_EQ(r.value(-1, 1), expected);
}

TEST(Random, IntegerDrawsStayInHalfOpenRange) {
  struct Case {
    int a, b;
  };
  const Case cases[] = {{0, 1}, {0, 2}, {-5, 5}, {-3, -1}, {INT_MAX - 2, INT_MAX}, {INT_MIN, INT_MIN + 3}};
  Random r(7);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "[" << c.a << ", " << c.b << ")");
    bool sawLowest = false, sawHighest = false;
    for (int i = 0; i < 2000; ++i) {
      const int v = r.range(c.a, c.b);
      ASSERT_GE(v, c.a);
      ASSERT_LT(v, c.b);
      sawLowest |= v == c.a;
      sawHighest |= v == c.b - 1;
    }
    EXPECT_TRUE(sawLowest && sawHighest);
  }

  bool negative = false, positive = false;  // the full int span must not overflow
  for (int i = 0; i < 200; ++i) {
    const int v = r.range(INT_MIN, INT_MAX);
    ASSERT_NE(v, INT_MAX);
    negative |= v < 0;
    positive |= v > 0;
  }
  EXPECT_TRUE(negative && positive);

  EXPECT_EQ(r.range(3, 3), 3);
  EXPECT_EQ(r.range(5, 2), 5);
}

TEST(Random, RealDrawsStayInClosedRange) {
  struct Case {
    float a, b;
  };
  const Case cases[] = {{0, 1}, {-1e-3f, 1e-3f}, {0.1f, 0.7f}, {5, -5}, {2.5f, 2.5f}, {-FLT_MAX, FLT_MAX}};
  Random r(9);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "[" << c.a << ", " << c.b << "]");
    const float lo = std::min(c.a, c.b), hi = std::max(c.a, c.b);
    for (int i = 0; i < 5000; ++i) {
      const float v = r.value(c.a, c.b);
      ASSERT_GE(v, lo);
      ASSERT_LE(v, hi);
    }
  }
}

// Chi-square over 10 cells (9 degrees of freedom): 27.9 is the 0.1% critical value, so
// this fails on a biased mapping, not by chance with these fixed seeds.
TEST(Random, DrawsAreRoughlyUniform) {
  constexpr int kCells = 10, kDraws = 100000;
  auto chiSquare = [](const std::vector<int>& counts) {
    const double expected = static_cast<double>(kDraws) / kCells;
    double x2 = 0;
    for (int n : counts) x2 += (n - expected) * (n - expected) / expected;
    return x2;
  };

  Random r(1);
  std::vector<int> ints(kCells), reals(kCells);
  for (int i = 0; i < kDraws; ++i) ints[r.range(0, kCells)]++;
  for (int i = 0; i < kDraws; ++i) reals[std::min(static_cast<int>(r.value(0, 1) * kCells), kCells - 1)]++;
  EXPECT_LT(chiSquare(ints), 27.9);
  EXPECT_LT(chiSquare(reals), 27.9);
}

}  // namespace
}  // namespace bz
