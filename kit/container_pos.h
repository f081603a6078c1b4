// Slides a screen panel into place: each time its object becomes active, the anchored y of
// ContPosY goes to -265 over 0.2 s.
#pragma once

#include "platform/registry.h"
#include "platform/ui.h"

namespace bz {

class ContainerPos : public Behaviour {
  BZ_BEHAVIOUR(ContainerPos, Behaviour)
 public:
  Ref<RectTransform> ContPosY;

 protected:
  void onEnable() override;
};

}  // namespace bz
