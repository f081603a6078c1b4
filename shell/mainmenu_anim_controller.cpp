/*
 * Plays the figure's animation and keeps its button disabled meanwhile. After PlayAnim one of the
 * two end operations must run, or the button stays off. AnimEnd also rebinds and disables the
 * animator, while AnimEndBoy leaves it as it is.
 */
#include "shell/mainmenu_anim_controller.h"

#include "platform/animation.h"
#include "platform/log.h"
#include "platform/random.h"
#include "shell/button_clicked.h"

namespace bz {

BZ_REGISTER(mainmenuAnimController) {
  c.field("AnimName", &mainmenuAnimController::AnimName);
  c.field("obj", &mainmenuAnimController::obj);
  c.field("partObj", &mainmenuAnimController::partObj);
  c.op("PlayAnim", &mainmenuAnimController::PlayAnim);
  c.op("AnimEnd", &mainmenuAnimController::AnimEnd);
  c.op("AnimEndBoy", &mainmenuAnimController::AnimEndBoy);
  c.op("PaticlesShow", &mainmenuAnimController::PaticlesShow);
  c.op("Partciles", &mainmenuAnimController::Partciles);
}

void mainmenuAnimController::PlayAnim() {
  // The field obj hides the inherited obj() in this class, so the object is reached through
  // gameObject().
  GameObject& self = *gameObject();
  auto* anim = self.get<Animator>();
  if (!anim) {
    // Leaving before the button is switched off keeps the figure tappable, as no animation would
    // come to an end and enable it again.
    log("mainmenuAnimController on " + self.path() + ": no Animator to play \"" + AnimName + "\"");
    return;
  }
  anim->setEnabled(true);
  if (auto* b = self.get<ButtonClicked>()) b->setEnabled(false);
  anim->play(AnimName);
}

void mainmenuAnimController::AnimEnd() {
  GameObject& self = *gameObject();
  if (auto* anim = self.get<Animator>()) {
    anim->rebind();
    anim->setEnabled(false);
  }
  if (auto* b = self.get<ButtonClicked>()) b->setEnabled(true);
}

void mainmenuAnimController::AnimEndBoy() {
  if (auto* b = gameObject()->get<ButtonClicked>()) b->setEnabled(true);
}

void mainmenuAnimController::PaticlesShow() {
  if (obj) obj->setActive(true);
}

void mainmenuAnimController::Partciles() {
  if (partObj.empty()) return;
  // Relies on range leaving out its upper bound: three entries must give 0, 1 or 2.
  const ObjRef& pick = partObj[size_t(rng().range(0, int(partObj.size())))];
  if (pick) pick->setActive(true);
}

}  // namespace bz
