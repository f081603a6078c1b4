// The pointing hand: 1.5 s after its object becomes active it shows (its sprite renderer is
// enabled) and moves from where it is to where Target stands, again and again, 0.9 s each time.
// The first press of the pointer anywhere stops it and deactivates its object.
#pragma once

#include "platform/registry.h"
#include "platform/scheduler.h"

namespace bz {

class handanim : public Behaviour {
  BZ_BEHAVIOUR(handanim, Behaviour)
 public:
  ObjRef Target;

 protected:
  void onEnable() override;
  void update() override;

 private:
  Task show();
};

}  // namespace bz
