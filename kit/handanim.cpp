/*
 * Shows a hint through one delayed sequence per activation, while update polls the pointer and
 * ends the endless move.
 */
#include "kit/handanim.h"

#include "platform/input.h"
#include "platform/sprite.h"
#include "platform/tween.h"

namespace bz {

BZ_REGISTER(handanim) { c.field("Target", &handanim::Target); }

void handanim::onEnable() {
  // Enabled again without this, an earlier wait could still finish and start a second move.
  stopSequences();
  startSequence(show());
}

Task handanim::show() {
  co_await wait(1.5);
  if (auto* r = obj().get<SpriteRenderer>()) r->setEnabled(true);
  if (Target) tweens().move(&obj(), Target->position(), 0.9f).setLoops(-1, LoopType::Restart);
}

void handanim::update() {
  if (!Input::get().pointerPressed()) return;
  tweens().kill(&obj());
  obj().setActive(false);
}

}  // namespace bz
