// A gentle pulse: each time its object becomes active, its scale shrinks by RangeEffect (x and
// y; z goes to 0, which flat sprites do not show) over _Time seconds and back, for ever.
#pragma once

#include "platform/registry.h"
#include "platform/tween.h"

namespace bz {

class scaleEffect : public Behaviour {
  BZ_BEHAVIOUR(scaleEffect, Behaviour)
 public:
  float RangeEffect = 0.05f;
  float _Time = 0.5f;

 protected:
  void onEnable() override;

 private:
  bool haveRest_ = false;
  Vec3 rest_;
  TweenHandle pulse_;
};

}  // namespace bz
