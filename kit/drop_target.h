// A drop target for the kit's own scene and for fixtures: the target side of the Draging
// contract in its plainest form. A held piece whose msg equals `label` is taken (its Draging and
// box collider disabled, check cleared) and jumps onto the target; the faces turn happy and the
// target bounces. Any other held piece is refused: wrongPos and wrongCheck are written on it.
// The static `val` counts the pieces taken since the scene came in (every target clears it when
// it is created); the drop that makes it reach `needed` activates `levelClear` a moment later.
#pragma once

#include <string>

#include "platform/registry.h"
#include "shell/sound_name.h"

namespace bz {

class DropTarget : public Behaviour {
  BZ_BEHAVIOUR(DropTarget, Behaviour)
 public:
  std::string label;
  Vec3 placeOffset;  // where a taken piece rests, from the target's position
  SoundName rightSound = SoundName::correct1;
  int needed = 0;     // pieces to take in the scene before the level is clear (0: never)
  ObjRef levelClear;  // activated 1 s after the last piece lands
  static int val;

  void onTriggerEnter(Collider2D& other) override;
  void LevelDone();

 protected:
  void awake() override;
};

}  // namespace bz
