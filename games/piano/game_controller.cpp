/*
 * Carries the choice between scenes as an object name in a static, which start() looks up again
 * among the objects of the scene now running.
 */
#include "games/piano/game_controller.h"

#include "platform/log.h"
#include "shell/scene_flow.h"

namespace bz {

std::string GameController::temp;
ObjRef GameController::tempholder;
ObjRef GameController::tempsleepSceneObj;

BZ_REGISTER(GameController) {
  c.field("defaultObj", &GameController::defaultObj);
  c.field("myObj", &GameController::myObj);
  c.staticField("temp", &GameController::temp);
  c.staticField("tempholder", &GameController::tempholder);
  c.staticField("tempsleepSceneObj", &GameController::tempsleepSceneObj);
}

void GameController::start() {
  // With no choice made yet, this only records the default's name and activates nothing.
  if (temp.empty()) {
    if (defaultObj) temp = defaultObj->name();
    return;
  }
  GameObject* found = Engine::current()->find(temp);
  if (!found) return;
  log("object found! " + temp);
  // The object found by name is only a signpost: what gets shown is the myObj of its own
  // GameController.
  if (auto* gc = found->get<GameController>(); gc && gc->myObj) gc->myObj->setActive(true);
}

void GameController::onPressed() {
  if (myObj) temp = myObj->name();
  loadBySceneSet("dance scene");
}

}  // namespace bz
