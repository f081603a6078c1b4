// The audio sources the sound service plays on: five one-shot sources tried in order, a
// fallback that is cut off when all five are busy, and a looping source. The most recently
// created AudioRef is the current one; when its object goes, the service has none until the
// next one is created.
#pragma once

#include "platform/audio_source.h"
#include "platform/registry.h"

namespace bz {

class AudioRef : public Behaviour {
  BZ_BEHAVIOUR(AudioRef, Behaviour)
 public:
  Ref<AudioSource> src1, src2, src3, src4, src5;  // one-shot sources, tried in this order
  Ref<AudioSource> defaultsrc;                    // used when all five are playing
  Ref<AudioSource> srcloop;                       // set to loop in its own settings

  static Ref<AudioRef> instance;

 protected:
  void awake() override;
};

}  // namespace bz
