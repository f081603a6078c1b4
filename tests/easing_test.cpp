/*
 * Checks the easing functions against a table of expected values, one row for each kind. The first
 * test walks the table and compares each kind's number, its name in both directions, its end
 * points, three samples and whether it leaves the range 0 to 1. The second covers input the table
 * cannot hold: times outside 0 to 1 and an unknown name. Row order is part of the check, so a new
 * kind needs its row at the place of its enum value, and kEaseCount has to agree.
 */
#include "platform/easing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/log.h"
#include "tests/test_support.h"

namespace bz {
namespace {

struct Curve {
  Ease kind;
  const char* name;
  float at25, at50, at70;  // from the published formulas, computed independently
  // Whether the curve leaves the range 0 to 1 on the way, by more than the small margin used in
  // the scan below.
  bool belowZero, aboveOne;
};

// Rows in enum order: row i must be the kind numbered i in content files.
TEST(Easing, EveryKindMatchesItsFormula) {
  // For example easeInQuad is t squared: 0.0625, 0.25 and 0.49. The in-out kinds pass 0.5 at the
  // middle, so the samples at 0.25 and 0.7 test their two halves; 0.75 would only mirror 0.25.
  const std::vector<Curve> curves = {
      {Ease::easeInQuad, "easeInQuad", 0.062500f, 0.250000f, 0.490000f, false, false},
      {Ease::easeOutQuad, "easeOutQuad", 0.437500f, 0.750000f, 0.910000f, false, false},
      {Ease::easeInOutQuad, "easeInOutQuad", 0.125000f, 0.500000f, 0.820000f, false, false},
      {Ease::easeInCubic, "easeInCubic", 0.015625f, 0.125000f, 0.343000f, false, false},
      {Ease::easeOutCubic, "easeOutCubic", 0.578125f, 0.875000f, 0.973000f, false, false},
      {Ease::easeInOutCubic, "easeInOutCubic", 0.062500f, 0.500000f, 0.892000f, false, false},
      {Ease::easeInQuart, "easeInQuart", 0.003906f, 0.062500f, 0.240100f, false, false},
      {Ease::easeOutQuart, "easeOutQuart", 0.683594f, 0.937500f, 0.991900f, false, false},
      {Ease::easeInOutQuart, "easeInOutQuart", 0.031250f, 0.500000f, 0.935200f, false, false},
      {Ease::easeInQuint, "easeInQuint", 0.000977f, 0.031250f, 0.168070f, false, false},
      {Ease::easeOutQuint, "easeOutQuint", 0.762695f, 0.968750f, 0.997570f, false, false},
      {Ease::easeInOutQuint, "easeInOutQuint", 0.015625f, 0.500000f, 0.961120f, false, false},
      {Ease::easeInSine, "easeInSine", 0.076120f, 0.292893f, 0.546010f, false, false},
      {Ease::easeOutSine, "easeOutSine", 0.382683f, 0.707107f, 0.891007f, false, false},
      {Ease::easeInOutSine, "easeInOutSine", 0.146447f, 0.500000f, 0.793893f, false, false},
      {Ease::easeInExpo, "easeInExpo", 0.005524f, 0.031250f, 0.125000f, false, false},
      {Ease::easeOutExpo, "easeOutExpo", 0.823223f, 0.968750f, 0.992188f, false, false},
      {Ease::easeInOutExpo, "easeInOutExpo", 0.015625f, 0.500000f, 0.968750f, false, false},
      {Ease::easeInCirc, "easeInCirc", 0.031754f, 0.133975f, 0.285857f, false, false},
      {Ease::easeOutCirc, "easeOutCirc", 0.661438f, 0.866025f, 0.953939f, false, false},
      {Ease::easeInOutCirc, "easeInOutCirc", 0.066987f, 0.500000f, 0.900000f, false, false},
      {Ease::linear, "linear", 0.250000f, 0.500000f, 0.700000f, false, false},
      {Ease::spring, "spring", 0.663337f, 1.051016f, 1.022080f, false, true},
      {Ease::easeInBounce, "easeInBounce", 0.027344f, 0.234375f, 0.319375f, false, false},
      {Ease::easeOutBounce, "easeOutBounce", 0.472656f, 0.765625f, 0.930625f, false, false},
      {Ease::easeInOutBounce, "easeInOutBounce", 0.117188f, 0.500000f, 0.955000f, false, false},
      {Ease::easeInBack, "easeInBack", -0.064137f, -0.087698f, 0.092868f, true, false},
      {Ease::easeOutBack, "easeOutBack", 0.817410f, 1.087697f, 1.080200f, false, true},
      {Ease::easeInOutBack, "easeInOutBack", -0.099682f, 0.500000f, 1.078833f, true, true},
      {Ease::easeInElastic, "easeInElastic", -0.005524f, -0.015625f, 0.125000f, true, false},
      {Ease::easeOutElastic, "easeOutElastic", 0.911612f, 1.015625f, 1.003906f, false, true},
      {Ease::easeInOutElastic, "easeInOutElastic", 0.011969f, 0.500000f, 0.976061f, true, true},
      {Ease::punch, "punch", -0.153093f, -0.027063f, 0.006766f, true, false},
  };
  // Fatal, so a kind added without a row stops the test here, before any row is compared.
  ASSERT_EQ(curves.size(), static_cast<size_t>(kEaseCount));

  for (size_t i = 0; i < curves.size(); ++i) {
    const Curve& c = curves[i];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(static_cast<int>(c.kind), static_cast<int>(i));
    EXPECT_STREQ(easeName(c.kind), c.name);
    EXPECT_EQ(easeFromName(c.name), c.kind);

    // punch swings out and returns to 0; the other kinds end at 1.
    const float end = c.kind == Ease::punch ? 0.0f : 1.0f;
    // Exact equality on purpose: both ends must be hit without rounding error.
    EXPECT_EQ(ease(c.kind, 0.0f), 0.0f);
    EXPECT_EQ(ease(c.kind, 1.0f), end);
    // The curve itself must arrive there, not jump at the last instant.
    EXPECT_NEAR(ease(c.kind, 1e-5f), 0.0f, 1e-2f);
    // The tolerance leaves room for steep ends: easeInCirc is still about sqrt(2e-5) = 0.0045
    // short of 1 here.
    EXPECT_NEAR(ease(c.kind, 1 - 1e-5f), end, 1e-2f);
    EXPECT_NEAR(ease(c.kind, 0.25f), c.at25, 2e-5f);
    EXPECT_NEAR(ease(c.kind, 0.5f), c.at50, 2e-5f);
    EXPECT_NEAR(ease(c.kind, 0.7f), c.at70, 2e-5f);

    float lo = 0, hi = 0;
    // 2001 samples, both ends included, 0.0005 apart.
    for (int k = 0; k <= 2000; ++k) {
      const float v = ease(c.kind, k / 2000.0f);
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    // Works both ways: a marked kind must overshoot and an unmarked one must not. The 1e-3 margin
    // keeps rounding from counting as overshoot.
    EXPECT_EQ(lo < -1e-3f, c.belowZero) << "min " << lo;
    EXPECT_EQ(hi > 1 + 1e-3f, c.aboveOne) << "max " << hi;
    if (c.kind == Ease::punch) {
      // The flags record only that punch goes below zero, so its upward swing is tested here.
      EXPECT_GT(hi, 0.3f) << "punch must swing both ways";
    }
  }
}

TEST(Easing, OutOfRangeInputIsClampedAndUnknownNameFallsBackToLinear) {
  // easeOutBack passes 1 inside the range (1.0877 at 0.5), so exact 0 and 1 show that the time was
  // clamped and not just carried on along the curve.
  EXPECT_EQ(ease(Ease::easeOutBack, -0.5f), 0.0f);
  EXPECT_EQ(ease(Ease::easeOutBack, 1.5f), 1.0f);

  test::LogCapture log;
  EXPECT_EQ(easeFromName("easeOutWobble"), Ease::linear);
  // Fatal, because the next line reads lines[0].
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find("easeOutWobble"), std::string::npos);
}

}  // namespace
}  // namespace bz
