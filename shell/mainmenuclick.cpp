/*
 * Creates the menu canvas either on a release or at start, with a static flag that outlives the
 * scene choosing between the two.
 */
#include "shell/mainmenuclick.h"

#include "platform/engine.h"

namespace bz {

bool mainmenuclick::checkGo = false;

BZ_REGISTER(mainmenuclick) { c.staticField("checkGo", &mainmenuclick::checkGo); }

void mainmenuclick::start() {
  if (!checkGo) return;
  Engine::current()->instantiate("Canvas");
  obj().setActive(false);
}

void mainmenuclick::onReleased() {
  Engine::current()->instantiate("Canvas");
  checkGo = true;
  Engine::current()->destroy(&obj());
}

}  // namespace bz
