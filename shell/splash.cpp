#include "shell/splash.h"

#include "shell/scene_flow.h"

namespace bz {

BZ_REGISTER(splash) {
  c.field("videoPlayer", &splash::videoPlayer);
  c.field("mainmenu", &splash::mainmenu);
  c.field("totalVideoTime", &splash::totalVideoTime);
}

void splash::awake() {
  totalVideoTime = videoPlayer ? videoPlayer->length() : 0;
  startSequence(run());
}

Task splash::run() {
  co_await nextFrame();
  asyncOperation = loadBySceneSetAsync("Selection screen");
  // A selection screen that cannot load leaves the intro on its main-menu picture.
  while (asyncOperation && asyncOperation->progress() < 0.9f) co_await nextFrame();
  // A player that woke after this behaviour had no length to give yet.
  if (totalVideoTime <= 0 && videoPlayer) totalVideoTime = videoPlayer->length();
  double remaining = totalVideoTime - (videoPlayer ? videoPlayer->time() : 0);
  if (remaining > 0)
    co_await wait(remaining);
  else
    co_await nextFrame();
  co_await wait(0.5);
  if (mainmenu) mainmenu->setActive(true);
  if (videoPlayer) videoPlayer->gameObject()->setActive(false);
  co_await wait(2.5);
  if (asyncOperation) asyncOperation->allowActivation = true;
}

}  // namespace bz
