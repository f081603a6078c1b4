/*
 * Recycles a background piece by placing it ahead of another whenever the train comes by.
 */
#include "games/train/reset_train_bg.h"

#include "platform/physics.h"

namespace bz {

BZ_REGISTER(ResetTrainBG) {
  c.field("resetObj", &ResetTrainBG::resetObj);
  c.field("currentPos", &ResetTrainBG::currentPos);
}

void ResetTrainBG::onTriggerEnter(Collider2D& other) {
  if (!other.gameObject() || !other.gameObject()->compareTag("train")) return;
  if (!resetObj || !currentPos) return;
  // With currentPos at x 25.6 the piece lands at 38.4.
  resetObj->setPosition({currentPos->position().x + kPieceWidth, 0, 0});
}

}  // namespace bz
