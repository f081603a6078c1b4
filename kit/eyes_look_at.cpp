/*
 * Moves the pupil under two flags. GotoDirection means it is still gliding out towards the finger;
 * on arrival it is cleared and the pupil is set straight to its offset. _MouseUp means a release
 * still has to be carried through: it stays set over the frames of the way back, and its end sets
 * GotoDirection again for the next touch.
 */
#include "kit/eyes_look_at.h"

#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/input.h"

namespace bz {

BZ_REGISTER(Eyes_LookAt) {
  c.field("lensOriginalPlace", &Eyes_LookAt::lensOriginalPlace);
  c.field("localPos", &Eyes_LookAt::localPos);
  c.field("clampValue", &Eyes_LookAt::clampValue);
  c.field("backToIntialSpeed", &Eyes_LookAt::backToIntialSpeed);
  c.field("moveTowardMouseSpeed", &Eyes_LookAt::moveTowardMouseSpeed);
  c.field("islocal", &Eyes_LookAt::islocal);
  c.field("GotoDirection", &Eyes_LookAt::GotoDirection);
  c.field("_MouseUp", &Eyes_LookAt::_MouseUp);
  c.field("location", &Eyes_LookAt::location);
  c.field("dir", &Eyes_LookAt::dir);
}

namespace {
// A goal within maxStep is returned exactly, so a glide ends on the spot instead of swinging past
// it.
Vec3 lookTowards(Vec3 from, Vec3 to, float maxStep) {
  Vec3 d = to - from;
  float len = d.length();
  if (len <= maxStep || len == 0) return to;
  return from + d * (maxStep / len);
}
}  // namespace

void Eyes_LookAt::awake() {
  lensOriginalPlace = obj().position();
  if (islocal) localPos = obj().localPosition();
}

void Eyes_LookAt::onEnable() {
  if (islocal)
    obj().setLocalPosition(localPos);
  else
    obj().setPosition(lensOriginalPlace);
}

void Eyes_LookAt::update() {
  Input& in = Input::get();
  float dt = float(Engine::current()->deltaTime());
  GameObject& o = obj();
  Camera* cam = Camera::main();
  if (in.pointerHeld() && cam) {
    location = cam->screenToWorld(in.pointerPosition());
    location.z = 0;
    dir = location - o.position();
    float len = dir.length();
    // Only the length is limited: with clampValue 0.05 a dir of length 0.2 is scaled by 0.25 and
    // keeps its direction.
    if (len > clampValue) dir = dir * (clampValue / len);
    if (GotoDirection) {
      // From here on dir is a world position, no longer an offset.
      dir = lensOriginalPlace + dir;
      o.setPosition(lookTowards(o.position(), dir, moveTowardMouseSpeed * dt));
      if (distance(o.position(), dir) < 0.0001f) GotoDirection = false;
    } else {
      o.setPosition(lensOriginalPlace + dir);
    }
  }
  if (in.pointerReleased()) _MouseUp = true;
  if (_MouseUp) {
    if (islocal) {
      o.setLocalPosition(localPos);
      GotoDirection = true;
      _MouseUp = false;
    } else {
      // At the default 0.01 units per second, a pupil 0.05 away needs about 5 s.
      o.setPosition(lookTowards(o.position(), lensOriginalPlace, backToIntialSpeed * dt));
      if (distance(o.position(), lensOriginalPlace) < 0.0001f) {
        GotoDirection = true;
        _MouseUp = false;
      }
    }
  }
}

}  // namespace bz
