// The level-clear overlay of a game scene. The game activates the overlay's object when the
// level is done; its animation calls MaskInter, MaskInter2, ActiveParticles and PlayCel at
// points of its timeline. PlayCel starts the close: 3 s later the stars go, the moving part
// slides back to backPos (0.4 s), and the selection screen of the scene set in use loads
// ("bimzelSelection", or "bimzelSelection 1" with selection1).
#pragma once

#include "platform/registry.h"
#include "platform/scheduler.h"
#include "platform/sprite.h"

namespace bz {

class LevelClear : public Behaviour {
  BZ_BEHAVIOUR(LevelClear, Behaviour)
 public:
  Ref<SpriteRenderer> img;   // revealed by MaskInter
  Ref<SpriteRenderer> img2;  // revealed by MaskInter2
  Ref<SpriteRenderer> img3;  // revealed by MaskInter2
  ObjRef circle;             // particle effects shown by ActiveParticles
  ObjRef star;
  bool selection1 = false;
  ObjRef animParent;  // the overlay's moving part
  Vec3 backPos;       // local position animParent returns to

  void MaskInter();
  void MaskInter2();
  void ActiveParticles();
  void PlayCel();

 protected:
  void start() override;

 private:
  Task LoadSelection();
};

}  // namespace bz
