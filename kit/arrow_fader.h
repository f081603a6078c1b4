// A hint that breathes: on its first frame its sprite fades to alpha 0.5 (an image: to 0.2)
// over 1 s and back, for ever.
#pragma once

#include "platform/registry.h"

namespace bz {

class ArrowFader : public Behaviour {
  BZ_BEHAVIOUR(ArrowFader, Behaviour)
 protected:
  void start() override;
};

}  // namespace bz
