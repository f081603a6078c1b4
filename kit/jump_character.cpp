/*
 * Sets an animator integer to 1 on a press seen in update, and back to 0 when the animation calls
 * the registered operation; an object without an animator is left alone.
 */
#include "kit/jump_character.h"

#include "platform/animation.h"
#include "platform/input.h"
#include "platform/log.h"

namespace bz {

BZ_REGISTER(jumpCharacter) {
  c.field("hand", &jumpCharacter::hand);
  c.op("walking", &jumpCharacter::walking);
}

void jumpCharacter::update() {
  if (!Input::get().pointerPressed()) return;
  if (auto* a = obj().get<Animator>()) a->setInteger("movement", 1);
  if (hand) hand->setActive(false);
}

void jumpCharacter::walking() {
  log("Come");
  if (auto* a = obj().get<Animator>()) a->setInteger("movement", 0);
}

}  // namespace bz
