// Coming back from a game: puts the main camera on the games view (y = -9.6) in the first
// frame of the selection screen. A visit that does not come from a game leaves the camera
// where the scene puts it.
#pragma once

#include "platform/registry.h"

namespace bz {

class SnapToSelection : public Behaviour {
  BZ_BEHAVIOUR(SnapToSelection, Behaviour)

 protected:
  void start() override;
};

}  // namespace bz
