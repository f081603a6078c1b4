#include "kit/scale_effect.h"

#include "platform/tween.h"

namespace bz {

BZ_REGISTER(scaleEffect) {
  c.field("RangeEffect", &scaleEffect::RangeEffect);
  c.field("_Time", &scaleEffect::_Time);
}

void scaleEffect::onEnable() {
  // The pulse goes on while the object is away, so an activation can find it part-shrunk:
  // start each pulse from the scale of the first activation, or it would shrink a bit more
  // with every activation.
  if (!haveRest_) {
    rest_ = obj().localScale();
    haveRest_ = true;
  }
  pulse_.kill();
  obj().setLocalScale(rest_);
  pulse_ = tweens().scale(&obj(), {rest_.x - RangeEffect, rest_.y - RangeEffect, 0}, _Time);
  pulse_.setLoops(-1, LoopType::Yoyo);
}

}  // namespace bz
