/*
 * Settles a random swap in awake, while both moves are still disabled, and then releases them.
 */
#include "kit/swaptwo_pos.h"

#include "kit/move_tween_helper.h"
#include "platform/log.h"
#include "platform/random.h"

namespace bz {

BZ_REGISTER(SwaptwoPos) {
  c.field("obj1", &SwaptwoPos::obj1);
  c.field("obj2", &SwaptwoPos::obj2);
  c.field("pos", &SwaptwoPos::pos);
}

void SwaptwoPos::awake() {
  auto* m1 = obj1 ? obj1->get<MoveTweenHelper>() : nullptr;
  auto* m2 = obj2 ? obj2->get<MoveTweenHelper>() : nullptr;
  if (!m1 || !m2) {
    log(obj().path() + ": SwaptwoPos needs obj1 and obj2 with a MoveTweenHelper each");
    return;
  }
  // The draw is 0 or 1; 0 leaves both objects as placed.
  if (rng().range(0, 2) == 1) {
    pos = m1->EndPoint;
    m1->EndPoint = m2->EndPoint;
    m2->EndPoint = pos;
    pos = obj1->position();
    obj1->setPosition(obj2->position());
    obj2->setPosition(pos);
  }
  // Enabling records intPos and may start the move, so positions and end points must be final by
  // now.
  m1->setEnabled(true);
  m2->setEnabled(true);
}

}  // namespace bz
