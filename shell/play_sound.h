// Plays a sound of the service when its object becomes active (after `delay`), or on messages
// from scene data and animation events: SoundOfObject, looper, StopSound, and three small
// helpers of the same clips (ActiveObj, AnimOff, Layer).
#pragma once

#include "platform/registry.h"
#include "shell/sound_name.h"

namespace bz {

class PlaySound : public Behaviour {
  BZ_BEHAVIOUR(PlaySound, Behaviour)
 public:
  SoundName nameToPlay = SoundName::wrongEffect;
  bool loopSound = false;         // played on the loop source
  bool PlaySoundOnStart = false;  // played each time the object becomes active
  float delay = 0;                // seconds
  ObjRef obj;                     // activated by ActiveObj; its sprite renderer is raised by Layer

  void SoundOfObject();
  void looper();
  void StopSound();
  void ActiveObj();
  void AnimOff();  // disables the animation controller on its own object
  void Layer();    // sorting order 1 for the sprite renderer of `obj`

 protected:
  void onEnable() override;
};

}  // namespace bz
