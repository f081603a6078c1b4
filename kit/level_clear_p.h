// The piano scenes' level-clear overlay: like LevelClear, but its close gives the background
// music back and closes the overlay (its parent object) instead of leaving the scene.
#pragma once

#include "platform/audio_source.h"
#include "platform/registry.h"
#include "platform/scheduler.h"
#include "platform/sprite.h"

namespace bz {

class LevelClear_p : public Behaviour {
  BZ_BEHAVIOUR(LevelClear_p, Behaviour)
 public:
  Ref<SpriteRenderer> img;
  ObjRef circle;
  ObjRef star;
  ObjRef animParent;
  Vec3 backPos;
  Ref<AudioSource> bgsound;  // the scene's background music

  void MaskInter();
  void ActiveParticles();
  void PlayCel();

 private:
  Task LoadSelection();
};

}  // namespace bz
