/*
 * Starts up to two independent shakes on the first frame, one of rotation and one of scale, each
 * with its own delay and loop kind. Their handles are local, so this class does not stop them
 * later.
 */
#include "kit/tween_shaker.h"

namespace bz {

BZ_REGISTER(TweenShaker) {
  c.field("ShakeValuel", &TweenShaker::ShakeValuel);
  c.field("ShakeTime", &TweenShaker::ShakeTime);
  c.field("ShakeDelay", &TweenShaker::ShakeDelay);
  c.field("Shaketype", &TweenShaker::Shaketype);
  c.field("isshake", &TweenShaker::isshake);
  c.field("ScaleeTime", &TweenShaker::ScaleeTime);
  c.field("Scaledelay", &TweenShaker::Scaledelay);
  c.field("Scalex", &TweenShaker::Scalex);
  c.field("Scaley", &TweenShaker::Scaley);
  c.field("Scaletype", &TweenShaker::Scaletype);
  c.field("isScale", &TweenShaker::isScale);
}

void TweenShaker::start() {
  if (isshake) {
    TweenHandle t = tweens().shakeRotation(&obj(), ShakeValuel, ShakeTime);
    t.setDelay(ShakeDelay).setEase(Ease::linear);
    // applyLoops takes a non-const reference, which is why the handle is a named variable.
    applyLoops(t, Shaketype);
  }
  if (isScale) {
    TweenHandle t = tweens().shakeScale(&obj(), {Scalex, Scaley, 0}, ScaleeTime);
    t.setDelay(Scaledelay).setEase(Ease::linear);
    applyLoops(t, Scaletype);
  }
}

}  // namespace bz
