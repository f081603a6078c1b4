// A piece that trails the finger inside a rectangle and stays where it is let go: no flight
// back, no wrong drop. z is held at -2 while it is dragged. `indicator` (a hint) goes away at
// the first press.
#pragma once

#include "platform/registry.h"

namespace bz {

class Draging_Zup : public Behaviour {
  BZ_BEHAVIOUR(Draging_Zup, Behaviour)
 public:
  Vec2 offset;
  bool check = false;
  float xMin = 0, xMax = 0, yMin = 0, yMax = 0;  // world units
  ObjRef indicator;

 protected:
  void awake() override;
  void update() override;
};

}  // namespace bz
