// Blinking: each time its object becomes active it records the open-eye sprite it shows, then
// shows spritesToToggle (closed) for closeEye seconds and the open sprite for a random time in
// [minRange, maxRange], over and over, until the object is deactivated.
#pragma once

#include "platform/registry.h"
#include "platform/scheduler.h"
#include "platform/sprite.h"

namespace bz {

class EyeAnimation : public Behaviour {
  BZ_BEHAVIOUR(EyeAnimation, Behaviour)
 public:
  Sprite spritesToToggle;  // closed eye
  Sprite intialSprite;     // open eye, recorded at activation
  float minRange = 0.5f;
  float maxRange = 1;
  float closeEye = 0.2f;

 protected:
  void onEnable() override;

 private:
  Task blink();
};

}  // namespace bz
