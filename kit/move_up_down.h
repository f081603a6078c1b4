// An endless bob between its local position on the first frame and movePos: out over half of
// `time`, back over the other half, then `delay` seconds (counted from the start of the way
// back) before the next way out. Ends for good when its object is deactivated.
#pragma once

#include "kit/tween_kinds.h"
#include "platform/scheduler.h"

namespace bz {

class MoveUpDown : public Behaviour {
  BZ_BEHAVIOUR(MoveUpDown, Behaviour)
 public:
  Vec3 movePos;    // local position of the far end
  float time = 0;  // seconds of a whole out-and-back
  float delay = 0;
  Ease type = Ease::easeInQuad;  // the first kind, as an unset field reads
  Vec3 intialpos;                // local position on the first frame

 protected:
  void start() override;

 private:
  Task bob();
};

}  // namespace bz
