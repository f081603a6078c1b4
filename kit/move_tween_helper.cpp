#include "kit/move_tween_helper.h"

namespace bz {

namespace {
template <class C>
void describeMove(ClassBuilder<C>& c) {
  c.template field<Ease>("EaseType", &C::EaseType);
  c.template field<LoopKind>("loopType", &C::loopType);
  c.template field<MoveDirection>("toTransform", &C::toTransform);
  c.template field<float>("time", &C::time);
  c.template field<float>("delay", &C::delay);
  c.template field<Vec3>("EndPoint", &C::EndPoint);
  c.template field<bool>("playOnce", &C::playOnce);
  c.template field<bool>("islocal", &C::islocal);
  c.op("PlayTween", &C::PlayTween);
}
}  // namespace

BZ_REGISTER(MoveTweenHelper) {
  describeMove(c);
  c.field("intPos", &MoveTweenHelper::intPos);
}

BZ_REGISTER(MoveTweenHelper_paino) { describeMove(c); }

void MoveTween::PlayTween() {
  tween_.kill();  // a restart must not start from where the old tween writes this frame
  GameObject& o = obj();
  Vec3 now = islocal ? o.localPosition() : o.position();
  Vec3 end{EndPoint.x, EndPoint.y, now.z};
  Vec3 to = end;
  if (toTransform == MoveDirection::MoveFrom) {
    if (islocal)
      o.setLocalPosition(end);
    else
      o.setPosition(end);
    to = now;
  }
  tween_ = islocal ? tweens().moveLocal(&o, to, time) : tweens().move(&o, to, time);
  tween_.setDelay(delay).setEase(EaseType);
  applyLoops(tween_, loopType);
}

void MoveTweenHelper::onEnable() {
  intPos = obj().position();
  if (!playOnce) PlayTween();
}

void MoveTweenHelper::onDisable() {
  // Its own move only: other tweens of the object (a scale, a shake) go on.
  tween_.kill();
  obj().setPosition(intPos);
}

void MoveTweenHelper_paino::start() {
  if (!playOnce) PlayTween();
}

}  // namespace bz
