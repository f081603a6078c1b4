// The tap-to-start figure of the home view. The first release in a run opens the menu canvas
// (the template "Canvas") and removes the figure; whenever its scene opens again later in the
// run, the canvas comes at once and the figure stays hidden.
#pragma once

#include "platform/registry.h"

namespace bz {

class mainmenuclick : public Behaviour {
  BZ_BEHAVIOUR(mainmenuclick, Behaviour)
 public:
  static bool checkGo;  // the canvas was opened once in this run

  void onReleased() override;

 protected:
  void start() override;
};

}  // namespace bz
