/*
 * Scales an object with a tween held in a single handle: enabling plays it, disabling kills it and
 * shrinks the object to nothing. Killing the old tween before a new one keeps two from writing the
 * same scale.
 */
#include "kit/scale_tween_helper.h"

namespace bz {

namespace {
template <class C>
void describeScale(ClassBuilder<C>& c) {
  c.template field<Ease>("EaseType", &C::EaseType);
  c.template field<LoopKind>("loopType", &C::loopType);
  c.template field<ScaleDirection>("toTransform", &C::toTransform);
  c.template field<float>("time", &C::time);
  c.template field<float>("delay", &C::delay);
  c.template field<Vec3>("EndPoint", &C::EndPoint);
  c.op("PlayTween", &C::PlayTween);
}
}  // namespace

BZ_REGISTER(ScaleTweenHelper) { describeScale(c); }
BZ_REGISTER(ScaleTweenHelper_paino) { describeScale(c); }

void ScaleTween::PlayTween() {
  tween_.kill();
  GameObject& o = obj();
  Vec3 now = o.localScale();
  Vec3 end{EndPoint.x, EndPoint.y, now.z};
  Vec3 to = end;
  if (toTransform == ScaleDirection::ScaleFrom) {
    o.setLocalScale(end);
    to = now;
  }
  tween_ = tweens().scale(&o, to, time);
  tween_.setDelay(delay).setEase(EaseType);
  applyLoops(tween_, loopType);
}

void ScaleTween::onEnable() { PlayTween(); }

void ScaleTween::onDisable() {
  tween_.kill();
  // The next enable reads this scale as its start, so a ScaleTo then grows from 0 to EndPoint.
  obj().setLocalScale({0, 0, 1});
}

}  // namespace bz
