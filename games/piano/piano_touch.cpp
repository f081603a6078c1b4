/*
 * Maps a touch to the world and looks up the object there; on a miss the point is still filled in.
 */
#include "games/piano/piano_touch.h"

#include "platform/camera.h"
#include "platform/physics.h"

namespace bz {

PianoHit pianoHitTest(const Touch& touch) {
  PianoHit h;
  Camera* cam = Camera::main();
  if (!cam) return h;
  Vec3 w = cam->screenToWorld(touch.position);
  h.point = {w.x, w.y, 0};
  if (auto hit = Physics::get().raycast({w.x, w.y}, {0, 0}))
    if (hit->collider) h.object = hit->collider->gameObject();
  return h;
}

}  // namespace bz
