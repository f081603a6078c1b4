// A balloon to pop: a tap on its collider pops it (its effect plays, it vanishes), raises the fill
// bar it belongs to and plays its own pop sound; the tap hint "hand" goes away.
//
// Every finger counts, not only the one that drives the pointer: each touch that begins in a frame
// presses the topmost collider under it, all picked before any balloon of that frame pops, so
// several fingers landing together pop their own balloons, each once. A pointer press without a
// touch (a mouse alone) presses the same way.
#pragma once

#include "platform/registry.h"

namespace bz {

class balloonPop : public Behaviour {
  BZ_BEHAVIOUR(balloonPop, Behaviour)
 public:
  int index = 0;  // the bar it fills, 0 to 4

  // Whether this frame's presses include `o` (its collider was topmost under a landing finger).
  static bool pressedThisFrame(const GameObject& o);

 protected:
  void awake() override;
  void update() override;

 private:
  void pop();
};

}  // namespace bz
