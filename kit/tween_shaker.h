// A wobble: on its first frame, a shaking rotation about z and/or a shaking scale, each with
// its own duration, delay and loop kind (linear easing).
#pragma once

#include "kit/tween_kinds.h"

namespace bz {

class TweenShaker : public Behaviour {
  BZ_BEHAVIOUR(TweenShaker, Behaviour)
 public:
  float ShakeValuel = 0;  // degrees about z
  float ShakeTime = 0;
  float ShakeDelay = 0;
  LoopKind Shaketype = LoopKind::none;
  bool isshake = false;
  float ScaleeTime = 0;
  float Scaledelay = 0;
  float Scalex = 0, Scaley = 0;  // shake amounts of the scale
  LoopKind Scaletype = LoopKind::none;
  bool isScale = false;

 protected:
  void start() override;
};

}  // namespace bz
