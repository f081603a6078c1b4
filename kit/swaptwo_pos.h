// Two moving objects that trade places half of the time: when created, a coin toss decides
// whether obj1 and obj2 swap their world positions and their MoveTweenHelper end points; then
// both MoveTweenHelpers (disabled in the scene) are enabled, which starts their moves.
#pragma once

#include "platform/registry.h"

namespace bz {

class SwaptwoPos : public Behaviour {
  BZ_BEHAVIOUR(SwaptwoPos, Behaviour)
 public:
  ObjRef obj1, obj2;  // each carries a MoveTweenHelper
  Vec3 pos;           // scratch for the swap

 protected:
  void awake() override;
};

}  // namespace bz
