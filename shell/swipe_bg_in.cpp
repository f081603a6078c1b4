/*
 * Raises the flag at once, then runs a sequence that starts the load and waits for it frame by
 * frame.
 */
#include "shell/swipe_bg_in.h"

#include "shell/scene_flow.h"

namespace bz {

bool SwipeBgIn::isplayedAnim = false;

BZ_REGISTER(SwipeBgIn) { c.staticField("isplayedAnim", &SwipeBgIn::isplayedAnim); }

void SwipeBgIn::onEnable() {
  isplayedAnim = true;
  startSequence(run());
}

Task SwipeBgIn::run() {
  co_await nextFrame();
  asyncOperation = loadBySceneSetAsync("Mini Games");
  if (!asyncOperation) co_return;
  while (!asyncOperation->isDone()) {
    // The handle arrives with its activation held, so the loop has to release it.
    if (asyncOperation->progress() >= 0.9f) asyncOperation->allowActivation = true;
    co_await nextFrame();
  }
}

}  // namespace bz
