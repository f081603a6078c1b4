// Animation helpers for the scenes' animations and buttons to call:
//   AnimationEvents  AnimReseter sets the animator's integer AnimName to -1.
//   AnimationRebind  each time its object becomes active: plays itemMovein, puts the animator
//                    back to its default pose and plays the state "panelsimple".
#pragma once

#include <string>

#include "platform/registry.h"

namespace bz {

class AnimationEvents : public Behaviour {
  BZ_BEHAVIOUR(AnimationEvents, Behaviour)
 public:
  std::string AnimName;  // an integer parameter of the animator

  void AnimReseter();
};

class AnimationRebind : public Behaviour {
  BZ_BEHAVIOUR(AnimationRebind, Behaviour)
 protected:
  void onEnable() override;
};

}  // namespace bz
