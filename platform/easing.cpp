/*
 * Computes the progress of a tween from its time. ease() settles the two ends itself and passes
 * the times strictly between them to evaluate(), which picks the formula and works in double. The
 * name table ties the enum to text in both directions. Nothing here keeps state, so equal input
 * gives equal output.
 */
#include "platform/easing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/log.h"

namespace bz {
namespace {

constexpr double kPiD = std::numbers::pi;
constexpr double kBack = 1.70158;  // ~10% overshoot
// About 2.595. Each half of easeInOutBack is scaled by one half, so its raw overshoot has to be
// about 20% to show as 10%.
constexpr double kBackInOut = kBack * 1.525;
constexpr double kElasticPeriod = 0.3;
constexpr double kElasticInOutPeriod = kElasticPeriod * 1.5;

// The order must match the enum in easing.h, because a position here is cast to a kind and back. A
// new kind needs an entry here, in the enum and in kEaseCount; a missing entry would leave a null
// pointer for easeFromName() to compare with.
constexpr const char* kNames[kEaseCount] = {
    "easeInQuad",     "easeOutQuad",      "easeInOutQuad",  "easeInCubic", "easeOutCubic",  "easeInOutCubic",
    "easeInQuart",    "easeOutQuart",     "easeInOutQuart", "easeInQuint", "easeOutQuint",  "easeInOutQuint",
    "easeInSine",     "easeOutSine",      "easeInOutSine",  "easeInExpo",  "easeOutExpo",   "easeInOutExpo",
    "easeInCirc",     "easeOutCirc",      "easeInOutCirc",  "linear",      "spring",        "easeInBounce",
    "easeOutBounce",  "easeInOutBounce",  "easeInBack",     "easeOutBack", "easeInOutBack", "easeInElastic",
    "easeOutElastic", "easeInOutElastic", "punch",
};

double powIn(double t, int n) { return std::pow(t, n); }
double powOut(double t, int n) { return 1 - std::pow(1 - t, n); }
double powInOut(double t, int n) {
  return t < 0.5 ? std::pow(2, n - 1) * std::pow(t, n) : 1 - std::pow(2 - 2 * t, n) / 2;
}

// Four parabolas that meet at 1, with low points 0, 0.75, 0.9375 and 0.984375. As n is d squared,
// the first one reaches 1 at t = 1 / d. For t = 0.5 the second applies: the shifted t is about
// -0.0455, which gives 0.0156 + 0.75 = 0.766.
double bounceOut(double t) {
  constexpr double n = 7.5625, d = 2.75;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) {
    t -= 1.5 / d;
    return n * t * t + 0.75;
  }
  if (t < 2.5 / d) {
    t -= 2.25 / d;
    return n * t * t + 0.9375;
  }
  t -= 2.625 / d;
  return n * t * t + 0.984375;
}

// Decaying sine, amplitude 1; the phase offset makes the out-curve leave 0 with slope > 0.
double elasticOut(double t) {
  // A quarter period puts the sine at -1 when t = 0, so the curve starts at -1 + 1 = 0.
  const double s = kElasticPeriod / 4;
  return std::pow(2, -10 * t) * std::sin((t - s) * 2 * kPiD / kElasticPeriod) + 1;
}

// The out-curve turned round: the same as 1 - elasticOut(1 - t).
double elasticIn(double t) {
  const double s = kElasticPeriod / 4;
  return -std::pow(2, 10 * (t - 1)) * std::sin((t - 1 - s) * 2 * kPiD / kElasticPeriod);
}

// u runs from -1 to 1 and both branches give 0.5 at u = 0, so the halves join without a jump.
double elasticInOut(double t) {
  const double p = kElasticInOutPeriod, s = p / 4, u = 2 * t - 1;
  if (u < 0) return -0.5 * std::pow(2, 10 * u) * std::sin((u - s) * 2 * kPiD / p);
  return 0.5 * std::pow(2, -10 * u) * std::sin((u - s) * 2 * kPiD / p) + 1;
}

double evaluate(Ease kind, double t) {
  switch (kind) {
    case Ease::easeInQuad:
      return powIn(t, 2);
    case Ease::easeOutQuad:
      return powOut(t, 2);
    case Ease::easeInOutQuad:
      return powInOut(t, 2);
    case Ease::easeInCubic:
      return powIn(t, 3);
    case Ease::easeOutCubic:
      return powOut(t, 3);
    case Ease::easeInOutCubic:
      return powInOut(t, 3);
    case Ease::easeInQuart:
      return powIn(t, 4);
    case Ease::easeOutQuart:
      return powOut(t, 4);
    case Ease::easeInOutQuart:
      return powInOut(t, 4);
    case Ease::easeInQuint:
      return powIn(t, 5);
    case Ease::easeOutQuint:
      return powOut(t, 5);
    case Ease::easeInOutQuint:
      return powInOut(t, 5);
    case Ease::easeInSine:
      return 1 - std::cos(t * kPiD / 2);
    case Ease::easeOutSine:
      return std::sin(t * kPiD / 2);
    case Ease::easeInOutSine:
      return (1 - std::cos(t * kPiD)) / 2;
    case Ease::easeInExpo:
      // At t = 0 this would be about 0.001, not 0; ease() supplies the exact ends.
      return std::pow(2, 10 * (t - 1));
    case Ease::easeOutExpo:
      return 1 - std::pow(2, -10 * t);
    case Ease::easeInOutExpo:
      return t < 0.5 ? std::pow(2, 20 * t - 10) / 2 : 1 - std::pow(2, 10 - 20 * t) / 2;
    case Ease::easeInCirc:
      return 1 - std::sqrt(1 - t * t);
    case Ease::easeOutCirc:
      return std::sqrt(1 - (t - 1) * (t - 1));
    case Ease::easeInOutCirc:
      return t < 0.5 ? (1 - std::sqrt(1 - 4 * t * t)) / 2
                     : (1 + std::sqrt(1 - (2 - 2 * t) * (2 - 2 * t))) / 2;
    case Ease::linear:
      return t;
    case Ease::spring:
      // Rings around 1 with shrinking swings, settling exactly at t = 1.
      return (std::sin(t * kPiD * (0.2 + 2.5 * t * t * t)) * std::pow(1 - t, 2.2) + t) * (1 + 1.2 * (1 - t));
    case Ease::easeInBounce:
      return 1 - bounceOut(1 - t);
    case Ease::easeOutBounce:
      return bounceOut(t);
    case Ease::easeInOutBounce:
      return t < 0.5 ? (1 - bounceOut(1 - 2 * t)) / 2 : (1 + bounceOut(2 * t - 1)) / 2;
    case Ease::easeInBack:
      // Below 0 until t reaches kBack / (kBack + 1), about 0.63.
      return t * t * ((kBack + 1) * t - kBack);
    case Ease::easeOutBack: {
      const double u = t - 1;
      return u * u * ((kBack + 1) * u + kBack) + 1;
    }
    case Ease::easeInOutBack: {
      const double u = 2 * t, k = kBackInOut;
      if (u < 1) return u * u * ((k + 1) * u - k) / 2;
      const double v = u - 2;
      return (v * v * ((k + 1) * v + k) + 2) / 2;
    }
    case Ease::easeInElastic:
      return elasticIn(t);
    case Ease::easeOutElastic:
      return elasticOut(t);
    case Ease::easeInOutElastic:
      return elasticInOut(t);
    case Ease::punch:
      // A shake about the rest value: the elastic decay without the phase shift or the offset.
      return std::pow(2, -10 * t) * std::sin(t * 2 * kPiD / kElasticPeriod);
  }
  // Reached by a value outside the enum, which then acts as linear.
  return t;
}

}  // namespace

float ease(Ease kind, float t) {
  // Exact ends, so a finished tween sits exactly on its target.
  if (t <= 0) return 0;
  // punch returns to its rest value, so a finished one leaves no offset.
  if (t >= 1) return kind == Ease::punch ? 0 : 1;
  return static_cast<float>(evaluate(kind, t));
}

Ease easeFromName(const std::string& name) {
  for (int i = 0; i < kEaseCount; ++i)
    if (name == kNames[i]) return static_cast<Ease>(i);
  log("easing: unknown kind \"" + name + "\", using linear");
  return Ease::linear;
}

const char* easeName(Ease kind) {
  // The enum has int as its underlying type and can hold a number with no enumerator, so the range
  // is tested before indexing.
  const int i = static_cast<int>(kind);
  return i >= 0 && i < kEaseCount ? kNames[i] : "linear";
}

}  // namespace bz
