// Blinks its sprite (or, on a screen panel, its image) on and off: after each activation it
// waits onOffAfterTime (or a random time in [minRange, maxRange], kept in onOffAfterTime), flips
// the sprite's visibility, and with `loop` does so again and again. With OnOffOnClick it waits
// for OnClickSpriteOnOff instead, which flips the sprite renderer.
#pragma once

#include "platform/registry.h"
#include "platform/scheduler.h"

namespace bz {

class SpriteOnOff : public Behaviour {
  BZ_BEHAVIOUR(SpriteOnOff, Behaviour)
 public:
  float onOffAfterTime = 1;
  bool onOffRandomly = false;
  float minRange = 0.2f;
  float maxRange = 0.8f;
  bool OnOffOnClick = false;
  bool loop = false;

  void OnClickSpriteOnOff();

 protected:
  void onEnable() override;

 private:
  Task blink();
};

}  // namespace bz
