// The celebration cue, on its first frame: the background music and the supporting sound stop,
// objOff hides, and a moment later the celebration sound plays and the celebrating character
// comes on.
//   CelebrationController    shows selectionstatic, waits 0.2 s, plays celbartion, 0.4 s later
//                            activates characterAnim.
//   CelebrationController_p  the piano scenes' copy: plays the audio source on its own object at
//                            once, 0.4 s later activates characterAnim.
#pragma once

#include "platform/audio_source.h"
#include "platform/registry.h"
#include "platform/scheduler.h"

namespace bz {

class CelebrationController : public Behaviour {
  BZ_BEHAVIOUR(CelebrationController, Behaviour)
 public:
  ObjRef characterAnim;
  ObjRef objOff;                              // optional
  ObjRef selectionstatic;                     // optional
  Ref<AudioSource> bgsound, supportingSound;  // optional

 protected:
  void start() override;

 private:
  Task cue();
};

class CelebrationController_p : public Behaviour {
  BZ_BEHAVIOUR(CelebrationController_p, Behaviour)
 public:
  ObjRef characterAnim;
  ObjRef objOff;
  Ref<AudioSource> bgsound, supportingSound;

 protected:
  void start() override;

 private:
  Task cue();
};

}  // namespace bz
