/*
 * Drives the Animator on the behaviour's own object, either by a callable operation or on
 * activation, and leaves the animation alone when there is none.
 */
#include "kit/animation_events.h"

#include "platform/animation.h"
#include "shell/sound_manager.h"

namespace bz {

BZ_REGISTER(AnimationEvents) {
  c.field("AnimName", &AnimationEvents::AnimName);
  c.op("AnimReseter", &AnimationEvents::AnimReseter);
}

BZ_REGISTER(AnimationRebind) {}

void AnimationEvents::AnimReseter() {
  if (auto* a = obj().get<Animator>()) a->setInteger(AnimName, -1);
}

void AnimationRebind::onEnable() {
  // Comes before the Animator test, so it sounds either way.
  SoundManager::play(SoundName::itemMovein);
  if (auto* a = obj().get<Animator>()) {
    a->rebind();
    a->play("panelsimple");
  }
}

}  // namespace bz
