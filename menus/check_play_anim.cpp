/*
 * Takes the shared flag SwipeBgIn::isplayedAnim and clears it before activating AnimPlay, so one
 * set flag gives one start.
 */
#include "menus/check_play_anim.h"

#include "shell/swipe_bg_in.h"

namespace bz {

BZ_REGISTER(CheckPlayAnim) { c.field("AnimPlay", &CheckPlayAnim::AnimPlay); }

void CheckPlayAnim::onEnable() {
  if (!SwipeBgIn::isplayedAnim) return;
  SwipeBgIn::isplayedAnim = false;
  if (AnimPlay) AnimPlay->setActive(true);
}

}  // namespace bz
