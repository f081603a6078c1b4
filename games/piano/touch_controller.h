// The two-finger keyboard. Fingers 0 and 1 each keep the last tile they played (hit1 / hit2):
// landing on a tile or sliding onto another one sounds it, lights it and drops a click effect
// under the finger; lifting puts the light out. The character switches to another random
// animation whenever the tile played differs from the one played last, by either finger.
#pragma once

#include <string>

#include "platform/animation.h"
#include "platform/audio_source.h"
#include "platform/registry.h"

namespace bz {

// One per tile: its note and its highlight.
class TilesController : public Behaviour {
  BZ_BEHAVIOUR(TilesController, Behaviour)
 public:
  Ref<AudioSource> audioSrc;
  ObjRef highlighter;  // shown while the tile is held
};

class TouchController : public Behaviour {
  BZ_BEHAVIOUR(TouchController, Behaviour)
 public:
  Ref<Animator> characterAnim;
  std::string Animparameter;  // integer parameter of characterAnim
  int maxAnim = 0;            // values drawn in [0, maxAnim)
  ObjRef clickParticle;       // its children are the click effects

  ObjRef hit1, hit2;  // last tile of finger 0 / 1; kept after the finger lifts
  bool isClicked1 = false, isClicked2 = false;
  std::string tilename;  // tile played last, by either finger
  int valAnim = 0;
  int val = 0;  // click effect shown last

  void PlayMusic(TilesController* reftile);
  void PlayParticles(Vec3 temp);

 protected:
  void update() override;

 private:
  void began(ObjRef& slot, bool& flag, GameObject* hit, Vec3 at);
  void moved(ObjRef& slot, bool flag, GameObject* hit, Vec3 at);
  void ended(ObjRef& slot, bool& flag);
};

// Shows one click effect of `pool` (a random child) at (at.x, at.y, 0); `val` gets its index.
void pianoPlayParticles(GameObject* pool, Vec3 at, int& val);

}  // namespace bz
