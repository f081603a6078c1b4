// Plays the audio source on its own object `delay` seconds after its first frame.
#pragma once

#include "platform/registry.h"

namespace bz {

class SoundPlayWithDelay : public Behaviour {
  BZ_BEHAVIOUR(SoundPlayWithDelay, Behaviour)
 public:
  float delay = 0;  // seconds

  void DD();

 protected:
  void start() override;
};

}  // namespace bz
