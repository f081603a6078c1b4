// A selection button of the piano scenes: a press shows its object in place of the one shown
// (GameController::tempholder), plays its tune and, in the lullaby scene, moves the mark to
// itself (the chosen button opaque with its child 0 shown, the previous one dimmed).
#pragma once

#include "platform/audio_source.h"
#include "platform/registry.h"

namespace bz {

class PianoController : public Behaviour {
  BZ_BEHAVIOUR(PianoController, Behaviour)
 public:
  ObjRef myObj;          // shown by this button
  ObjRef defaultObject;  // shown when the scene starts
  Ref<AudioSource> audioSource;
  AudioClip clip;                   // optional: this button's tune
  Ref<AudioSource> soundeffect;     // optional: stopped on every press
  ObjRef myAnimator;                // optional: its Animator is enabled when chosen
  ObjRef myAnimatorBG;              // optional: its Animator is enabled and frozen when chosen
  bool checkSleepingScene = false;  // the lullaby scene's first marked button
  bool checkscene = false;          // choosing it moves the lullaby mark here

  void GotoNextLullaby();
  void onPressed() override;

 protected:
  void start() override;
};

}  // namespace bz
