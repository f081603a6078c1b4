#include "shell/splashnew.h"

#include "platform/app_services.h"
#include "shell/scene_flow.h"

namespace bz {

Ref<splashnew> splashnew::instance;
std::string splashnew::runSet_ = "1";

BZ_REGISTER(splashnew) {
  c.field("ScenerioNmbr", &splashnew::ScenerioNmbr);
  c.staticField("instance", &splashnew::instance);
  // The set of the run, readable after the start scene is gone (`print / splashnew::ScenerioNmbr`).
  c.staticField("ScenerioNmbr", &splashnew::runSet_);
}

std::string splashnew::sceneSet() { return instance ? instance->ScenerioNmbr : runSet_; }

void splashnew::awake() {
  instance = this;
  runSet_ = ScenerioNmbr;
}

void splashnew::start() {
  analytics().start();
  startSequence(run());
}

Task splashnew::run() {
  co_await wait(4);
  settings().setInt("language", 1);
  ScenerioNmbr = remoteConfig().getString("Exp_Nmbr", "1");
  runSet_ = ScenerioNmbr;
  co_await wait(1);
  // Landscape is the only orientation the desktop has; nothing to turn.
  loadBySceneSet("loading");
}

}  // namespace bz
