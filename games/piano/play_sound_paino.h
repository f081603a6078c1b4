// A prop of the piano scenes that answers a press: its clip on its own audio source (not cut
// off while it still sounds), an animation state, an object to show, and its press marker
// (child 0) while the finger is on it.
#pragma once

#include <string>

#include "platform/animation.h"
#include "platform/audio_source.h"
#include "platform/registry.h"

namespace bz {

class PlaySound_Paino : public Behaviour {
  BZ_BEHAVIOUR(PlaySound_Paino, Behaviour)
 public:
  AudioClip clip;
  ObjRef obj;              // optional: shown on press
  Ref<Animator> AnimPlay;  // optional
  std::string animName;    // state played on press

  void onPressed() override;
  void onReleased() override;
};

}  // namespace bz
