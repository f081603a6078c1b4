/*
 * Moves objects from pointer or tilt input, frame by frame, and clamps the result to a rectangle.
 * A press starts a drag and a release ends it, with update doing the moving in between; the boat
 * keeps no such state and reads the tilt each frame.
 */
#include "kit/move_bear.h"

#include <algorithm>

#include "platform/camera.h"
#include "platform/input.h"

namespace bz {

BZ_REGISTER(MoveBear) {
  c.field("screenPoint", &MoveBear::screenPoint);
  c.field("offset", &MoveBear::offset);
  c.field("xMin", &MoveBear::xMin);
  c.field("xMax", &MoveBear::xMax);
  c.field("yMin", &MoveBear::yMin);
  c.field("yMax", &MoveBear::yMax);
}

BZ_REGISTER(moveBoat) {
  c.field("xMin", &moveBoat::xMin);
  c.field("xMax", &moveBoat::xMax);
  c.field("yMin", &moveBoat::yMin);
  c.field("yMax", &moveBoat::yMax);
}

void MoveBear::onPressed() {
  Camera* cam = Camera::main();
  if (!cam) return;
  Vec2 s = cam->worldToScreen(obj().position());
  screenPoint = {s.x, s.y, 0};
  offset = obj().position() - cam->screenToWorld(Input::get().pointerPosition());
  dragging_ = true;
}

void MoveBear::onReleased() { dragging_ = false; }

void MoveBear::update() {
  Camera* cam = Camera::main();
  if (!dragging_ || !cam || !Input::get().pointerHeld()) return;
  GameObject& o = obj();
  o.setPosition(cam->screenToWorld(Input::get().pointerPosition()) - offset);
  Vec3 l = o.localPosition();
  // std::clamp needs its low bound not above its high one, hence the max: with xMin = 2 and xMax =
  // 0 the high bound becomes 2 and x stays at 2.
  o.setPosition(
      {std::clamp(l.x, xMin, std::max(xMin, xMax)), std::clamp(l.y, yMin, std::max(yMin, yMax)), 0});
}

void moveBoat::update() {
  GameObject& o = obj();
  Vec3 p = o.position();
  // A sideways tilt of 0.2 adds 0.1 to x in this frame.
  p.x += Input::get().acceleration().x * 0.5f;
  o.setPosition(
      {std::clamp(p.x, xMin, std::max(xMin, xMax)), std::clamp(p.y, yMin, std::max(yMin, yMax)), -2});
}

}  // namespace bz
