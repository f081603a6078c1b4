// Cycles its sprite (or its image's) through spritesToToggle, toggleAfterTime seconds each,
// for as long as its object stays active; with onOffRandomly each wait is drawn in
// [minRange, maxRange] (one at activation, a new one after every sprite). With OnOffOnClick it
// does not cycle; OnClickSpriteOnOff flips the sprite renderer's visibility.
#pragma once

#include <vector>

#include "platform/registry.h"
#include "platform/scheduler.h"
#include "platform/sprite.h"

namespace bz {

class ToggleSprites : public Behaviour {
  BZ_BEHAVIOUR(ToggleSprites, Behaviour)
 public:
  float toggleAfterTime = 1;
  std::vector<Sprite> spritesToToggle;
  bool onOffRandomly = false;
  float minRange = 0.2f;
  float maxRange = 0.8f;
  bool OnOffOnClick = false;

  void OnClickSpriteOnOff();

 protected:
  void onEnable() override;

 private:
  Task cycle();
};

}  // namespace bz
