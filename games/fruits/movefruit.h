// A fruit (or balloon) on its way across the scene: each frame it moves by move x speed x frame
// time along its own axes, and once it has left the play area (local y below -6 or local x below
// -9) it deactivates itself, back in its pool.
#pragma once

#include "platform/registry.h"

namespace bz {

class Movefruit : public Behaviour {
  BZ_BEHAVIOUR(Movefruit, Behaviour)
 public:
  float speed = 0;  // world units per second along `move`
  Vec3 move;        // direction, in the object's own axes

 protected:
  void update() override;
};

}  // namespace bz
