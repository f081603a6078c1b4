// Replays an animation: every `delay` seconds while its object is active, the state AnimName
// of the object's animator plays from its start (the first time `delay` after activation).
#pragma once

#include <string>

#include "platform/registry.h"
#include "platform/scheduler.h"

namespace bz {

class AnimTrigger : public Behaviour {
  BZ_BEHAVIOUR(AnimTrigger, Behaviour)
 public:
  std::string AnimName;  // a state of the animator
  float delay = 2;

 protected:
  void onEnable() override;

 private:
  Task replay();
};

}  // namespace bz
