// Follows another object: each frame its world position becomes posTarget's.
#pragma once

#include "platform/registry.h"

namespace bz {

class TargetPos : public Behaviour {
  BZ_BEHAVIOUR(TargetPos, Behaviour)
 public:
  ObjRef posTarget;

 protected:
  void update() override;
};

}  // namespace bz
