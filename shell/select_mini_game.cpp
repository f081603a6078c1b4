/*
 * Shifts its button on a press, then on release shifts it back and switches the screen over to the
 * game panel.
 */
#include "shell/select_mini_game.h"

namespace bz {

BZ_REGISTER(SelectMiniGame) {
  c.field("game", &SelectMiniGame::game);
  c.field("BtnHome", &SelectMiniGame::BtnHome);
  c.field("BtnminiGame", &SelectMiniGame::BtnminiGame);
  c.field("bgSound", &SelectMiniGame::bgSound);
}

namespace {
constexpr Vec3 kPressOffset{0.1f, 0.1f, 0.1f};
}

void SelectMiniGame::onPressed() { obj().setLocalPosition(obj().localPosition() - kPressOffset); }

void SelectMiniGame::onReleased() {
  if (BtnHome && BtnminiGame) {
    BtnminiGame->setActive(true);
    BtnHome->setActive(false);
  }
  if (bgSound) bgSound->setEnabled(false);
  // Adds back exactly what onPressed took off, so paired presses and releases leave no drift in
  // the button's position.
  obj().setLocalPosition(obj().localPosition() + kPressOffset);
  if (game) game->setActive(true);
  if (GameObject* p = obj().parent()) p->setActive(false);
}

}  // namespace bz
