// A two-finger keyboard that only shows the tiles' effect objects (child 0 of a tile): the tile
// a finger lands on, and every other tile it slides over. What hides them again is up to the
// effect objects themselves.
#pragma once

#include "platform/registry.h"

namespace bz {

class multiTouch : public Behaviour {
  BZ_BEHAVIOUR(multiTouch, Behaviour)
 public:
  ObjRef TouchTile1, TouchTile2;  // tile finger 0 / 1 landed on

  void DisableTile(GameObject* touchTile, bool isActive);

 protected:
  void update() override;
};

}  // namespace bz
