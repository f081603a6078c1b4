// A character that answers a tap: when the pointer goes down anywhere, its animator's integer
// "movement" becomes 1 (and the hint `hand` goes away); its animation calls `walking` to set it
// back to 0.
#pragma once

#include "platform/registry.h"

namespace bz {

class jumpCharacter : public Behaviour {
  BZ_BEHAVIOUR(jumpCharacter, Behaviour)
 public:
  ObjRef hand;

  void walking();

 protected:
  void update() override;
};

}  // namespace bz
