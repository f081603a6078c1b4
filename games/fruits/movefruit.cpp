/*
 * Carries an object along its own turned axes in world space and switches it off beyond fixed
 * local limits.
 */
#include "games/fruits/movefruit.h"

#include <cmath>

#include "platform/engine.h"

namespace bz {

BZ_REGISTER(Movefruit) {
  c.field("speed", &Movefruit::speed);
  c.field("move", &Movefruit::move);
}

void Movefruit::update() {
  Engine* engine = Engine::current();
  if (!engine) return;
  GameObject& o = obj();
  const float step = speed * float(engine->deltaTime());
  const float rad = o.rotation() * float(M_PI) / 180.0f;
  const float c = std::cos(rad), s = std::sin(rad);
  Vec3 p = o.position();
  // Turns move by the object's angle: at 90 degrees (1, 0) becomes (0, 1), straight up.
  p.x += (move.x * c - move.y * s) * step;
  p.y += (move.x * s + move.y * c) * step;
  p.z += move.z * step;
  o.setPosition(p);
  const Vec3 local = o.localPosition();
  if (local.y < -6 || local.x < -9) o.setActive(false);
}

}  // namespace bz
