// Chains the lullabies: each time its picture is shown, waits `time` (its song's length) and then
// moves on to `nextLullaby` as if that button were pressed. Hiding the picture (another button
// pressed) ends the wait.
#pragma once

#include "games/piano/piano_controller.h"
#include "platform/registry.h"
#include "platform/scheduler.h"

namespace bz {

class LullabiesLoop : public Behaviour {
  BZ_BEHAVIOUR(LullabiesLoop, Behaviour)
 public:
  Ref<PianoController> nextLullaby;
  float time = 0;  // seconds

 protected:
  void onEnable() override;

 private:
  Task GotoNext(double timer);
};

}  // namespace bz
