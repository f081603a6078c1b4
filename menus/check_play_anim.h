// Plays the games scene's entry animation once after SwipeBgIn brought the scene in.
#pragma once

#include "platform/registry.h"

namespace bz {

class CheckPlayAnim : public Behaviour {
  BZ_BEHAVIOUR(CheckPlayAnim, Behaviour)
 public:
  ObjRef AnimPlay;  // the entry animation, activated once

 protected:
  void onEnable() override;
};

}  // namespace bz
