// A menu button that opens a game panel inside the current scene: on release it swaps the home
// button for the game-menu button, stops the menu music, opens `game` and hides its own parent.
#pragma once

#include "platform/audio_source.h"
#include "platform/registry.h"

namespace bz {

class SelectMiniGame : public Behaviour {
  BZ_BEHAVIOUR(SelectMiniGame, Behaviour)
 public:
  ObjRef game;               // the game panel to open
  ObjRef BtnHome;            // hidden when both buttons are set
  ObjRef BtnminiGame;        // shown when both buttons are set
  Ref<AudioSource> bgSound;  // menu music, disabled on release

  void onPressed() override;
  void onReleased() override;
};

}  // namespace bz
