/*
 * Turns an object with a tween held in a single handle, which is killed before a new turn starts
 * and when the behaviour is disabled. The first frame records the angle and then plays; the reset
 * writes the recorded angle back.
 */
#include "kit/rotate_tween_helper.h"

namespace bz {

namespace {
template <class C>
void describeRotate(ClassBuilder<C>& c) {
  c.template field<Ease>("EaseType", &C::EaseType);
  c.template field<LoopKind>("loopType", &C::loopType);
  c.template field<RotateDirection>("toTransform", &C::toTransform);
  c.template field<float>("time", &C::time);
  c.template field<float>("delay", &C::delay);
  c.template field<Vec3>("EndingRotation", &C::EndingRotation);
  c.template field<Vec3>("intialpos", &C::intialpos);
  c.op("PlayTween", &C::PlayTween);
  c.op("ResetObj", &C::ResetObj);
}
}  // namespace

BZ_REGISTER(RotateTweenHelper) { describeRotate(c); }
BZ_REGISTER(RotateTweenHelper_paino) { describeRotate(c); }

void RotateTween::PlayTween() {
  tween_.kill();
  GameObject& o = obj();
  float to = EndingRotation.z;
  if (toTransform == RotateDirection::RotateFrom) {
    // With the object at 10 degrees and EndingRotation.z = 90, it jumps to 90 and turns back to
    // 10.
    to = o.rotation();
    o.setRotation(EndingRotation.z);
  }
  tween_ = tweens().rotate(&o, to, time);
  tween_.setDelay(delay).setEase(EaseType);
  applyLoops(tween_, loopType);
}

void RotateTween::ResetObj() { obj().setRotation(intialpos.z); }

void RotateTween::start() {
  recorded_ = true;
  // Recorded before PlayTween, which in the RotateFrom case changes the rotation at once.
  intialpos = {0, 0, obj().rotation()};
  PlayTween();
}

void RotateTween::onDisable() {
  // Stopped first, or the tween could overwrite the restored rotation.
  tween_.kill();
  // Disabled before its first frame, it has no rotation of its own to put back.
  if (recorded_) ResetObj();
}

}  // namespace bz
