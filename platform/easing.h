// Easing curves for tweens, by the numbers used in content files.
#pragma once

#include <string>

namespace bz {

enum class Ease : int {
  easeInQuad = 0,
  easeOutQuad,
  easeInOutQuad,
  easeInCubic,
  easeOutCubic,
  easeInOutCubic,
  easeInQuart,
  easeOutQuart,
  easeInOutQuart,
  easeInQuint,
  easeOutQuint,
  easeInOutQuint,
  easeInSine,
  easeOutSine,
  easeInOutSine,
  easeInExpo,
  easeOutExpo,
  easeInOutExpo,
  easeInCirc,
  easeOutCirc,
  easeInOutCirc,
  linear,
  spring,
  easeInBounce,
  easeOutBounce,
  easeInOutBounce,
  easeInBack,
  easeOutBack,
  easeInOutBack,
  easeInElastic,
  easeOutElastic,
  easeInOutElastic,
  punch,
};

inline constexpr int kEaseCount = 33;

// Progress at time t in [0, 1] (t outside is clamped). Every kind goes from 0 to 1, except
// punch, which starts and ends at 0 and swings around it. Back, elastic and spring leave
// [0, 1] on the way. A value outside the enum behaves as linear.
float ease(Ease kind, float t);

// The kind named exactly as in the enum ("easeOutBack"); an unknown name logs a line and
// gives linear.
Ease easeFromName(const std::string& name);

// The enum name of a kind; "linear" for a value outside the enum.
const char* easeName(Ease kind);

}  // namespace bz
