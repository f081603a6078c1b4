/*
 * Swaps the shown object when a button is chosen, whether by a press or by a direct call to
 * GotoNextLullaby(). The buttons share two statics of GameController, the object now shown and the
 * button now marked, so one button can hide or dim what another left behind. start() sets them up;
 * a choice then handles sound, animators, visibility and mark in that order.
 */
#include "games/piano/piano_controller.h"

#include "games/piano/game_controller.h"
#include "platform/animation.h"
#include "platform/sprite.h"

namespace bz {

BZ_REGISTER(PianoController) {
  c.field("myObj", &PianoController::myObj);
  c.field("defaultObject", &PianoController::defaultObject);
  c.field("audioSource", &PianoController::audioSource);
  c.field("clip", &PianoController::clip);
  c.field("soundeffect", &PianoController::soundeffect);
  c.field("myAnimator", &PianoController::myAnimator);
  c.field("myAnimatorBG", &PianoController::myAnimatorBG);
  c.field("checkSleepingScene", &PianoController::checkSleepingScene);
  c.field("checkscene", &PianoController::checkscene);
  c.op("GotoNextLullaby", &PianoController::GotoNextLullaby);
}

namespace {
void pianoControllerTint(GameObject* o, float alpha) {
  if (!o) return;
  if (auto* sr = o->get<SpriteRenderer>()) sr->setColor({1, 1, 1, alpha});
}
void pianoControllerMark(GameObject* o, bool on) {
  if (o && o->childCount() > 0) o->child(0)->setActive(on);
}
}  // namespace

void PianoController::start() {
  ObjRef& holder = GameController::tempholder;
  // The first button to start with an empty holder decides what is shown; later ones find it set
  // and just activate the same object.
  if (!holder) holder = defaultObject;
  if (holder) holder->setActive(true);
  if (checkSleepingScene) {
    GameController::tempsleepSceneObj = gameObject();
    pianoControllerTint(gameObject(), 1);
    pianoControllerMark(gameObject(), true);
  }
}

void PianoController::onPressed() { GotoNextLullaby(); }

void PianoController::GotoNextLullaby() {
  if (soundeffect) soundeffect->stop();
  // Has to be tested before myObj is activated further down. A button whose object is already on
  // screen leaves its tune running instead of starting it over.
  if (!clip.empty() && myObj && !myObj->activeInHierarchy() && audioSource) {
    audioSource->stop();
    audioSource->clip = clip;
    audioSource->play();
  }
  GameObject* holder = GameController::tempholder.get();
  GameObject* mine = myObj.get();
  // Choosing the object already shown ends here, so neither the animators nor the mark are
  // touched.
  if (holder == mine) return;
  if (holder)
    if (auto* a = holder->get<Animator>()) {
      // The outgoing object is put back to idle at normal speed before it is hidden.
      a->setInteger("anim", 1);
      a->speed = 1;
      a->play("idle");
    }
  if (myAnimator) {
    if (auto* a = myAnimator->get<Animator>()) a->setEnabled(true);
    if (myAnimatorBG)
      if (auto* a = myAnimatorBG->get<Animator>()) {
        a->setEnabled(true);
        a->speed = 0;
      }
    if (holder) {
      if (auto* a = holder->get<Animator>()) a->setEnabled(false);
      if (GameObject* third = holder->child(2))
        if (auto* a = third->get<Animator>()) a->setEnabled(false);
    }
  }
  if (holder) holder->setActive(false);
  GameController::tempholder = mine;
  if (mine) mine->setActive(true);
  if (checkscene) {
    GameObject* marked = GameController::tempsleepSceneObj.get();
    // The old mark is cleared before the new one is set, so the order also works when this button
    // already carries it: alpha goes to about 0.59 and back to 1, and child 0 ends up shown.
    pianoControllerTint(marked, 150.0f / 255.0f);
    pianoControllerTint(gameObject(), 1);
    pianoControllerMark(marked, false);
    GameController::tempsleepSceneObj = gameObject();
    pianoControllerMark(gameObject(), true);
  }
}

}  // namespace bz
