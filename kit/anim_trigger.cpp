#include "kit/anim_trigger.h"

#include "platform/animation.h"

namespace bz {

BZ_REGISTER(AnimTrigger) {
  c.field("AnimName", &AnimTrigger::AnimName);
  c.field("delay", &AnimTrigger::delay);
}

void AnimTrigger::onEnable() {
  stopSequences();  // re-enabled without a deactivation: one replay loop only
  startSequence(replay());
}

Task AnimTrigger::replay() {
  for (;;) {
    co_await wait(delay);
    if (auto* a = obj().get<Animator>()) a->play(AnimName);
  }
}

}  // namespace bz
