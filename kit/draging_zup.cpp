/*
 * Lets one finger pull a piece around a rectangle. update() records the finger's offset at the
 * press, then moves the piece part of the way each frame while check is set; the release only
 * clears check.
 */
#include "kit/draging_zup.h"

#include <algorithm>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "shell/utility.h"

namespace bz {

BZ_REGISTER(Draging_Zup) {
  c.field("offset", &Draging_Zup::offset);
  c.field("check", &Draging_Zup::check);
  c.field("xMin", &Draging_Zup::xMin);
  c.field("xMax", &Draging_Zup::xMax);
  c.field("yMin", &Draging_Zup::yMin);
  c.field("yMax", &Draging_Zup::yMax);
  c.field("indicator", &Draging_Zup::indicator);
}

void Draging_Zup::awake() {
  if (!obj().get<BoxCollider2D>())
    log(obj().path() + ": Draging_Zup needs a BoxCollider2D on its object; it cannot be picked up");
}

void Draging_Zup::update() {
  if (Input::get().touchCount() == 0) return;
  GameObject& o = obj();
  if (Utility::getTouched_Phase2D(0) == TouchPhase::Began && Utility::isClicked_2D(o.get<BoxCollider2D>())) {
    Vec2 f = Utility::getPositionVector2();
    Vec3 p = o.position();
    offset = {p.x - f.x, p.y - f.y};
    check = true;
    if (indicator) indicator->setActive(false);
  }
  if (check) {
    Vec2 f = Utility::getPositionVector2();
    Vec3 p = o.position();
    Vec3 aim{f.x + offset.x, f.y + offset.y, p.z};
    // A 0.05 s frame covers 0.05 * 2.4 = 0.12 of the remaining gap, so the piece slows as it nears
    // the finger.
    p = lerp(p, aim, float(Engine::current()->deltaTime()) * 2.4f);
    // std::clamp needs low <= high, and max() keeps that for reversed limits: xMin 3 and xMax 1
    // pin x at 3.
    o.setPosition(
        {std::clamp(p.x, xMin, std::max(xMin, xMax)), std::clamp(p.y, yMin, std::max(yMin, yMax)), -2});
  }
  if (Utility::getTouched_Phase2D(0) == TouchPhase::Ended && check) check = false;
}

}  // namespace bz
