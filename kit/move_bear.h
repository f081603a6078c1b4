// Bounded drags.
//   MoveBear   dragged by the pointer (pressed on its collider), kept inside [xMin, xMax] x
//              [yMin, yMax] (compared in local coordinates, written as world ones), z = 0.
//   moveBoat   steered by tilting the device: x moves by half the sideways tilt each frame,
//              kept inside the rectangle, z = -2. It moves faster at higher frame rates.
#pragma once

#include "platform/registry.h"

namespace bz {

class MoveBear : public Behaviour {
  BZ_BEHAVIOUR(MoveBear, Behaviour)
 public:
  Vec3 screenPoint;  // the object's screen position at the press
  Vec3 offset;
  float xMin = 0, xMax = 0, yMin = 0, yMax = 0;

  void onPressed() override;
  void onReleased() override;

 protected:
  void update() override;

 private:
  bool dragging_ = false;
};

class moveBoat : public Behaviour {
  BZ_BEHAVIOUR(moveBoat, Behaviour)
 public:
  float xMin = 0, xMax = 0, yMin = 0, yMax = 0;

 protected:
  void update() override;
};

}  // namespace bz
