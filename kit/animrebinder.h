// Brings back the menu canvas: 0.2 s after its first frame, showlevel creates a copy of the
// template "Canvas" in the scene.
#pragma once

#include "platform/registry.h"

namespace bz {

class animrebinder : public Behaviour {
  BZ_BEHAVIOUR(animrebinder, Behaviour)
 public:
  void showlevel();

 protected:
  void start() override;
};

}  // namespace bz
