/*
 * Shows one of three eye objects. Each mood goes through show(); the Make calls run a sequence
 * that sets a mood, waits and returns to normal.
 */
#include "kit/eye_controller.h"

namespace bz {

Ref<EyeController> EyeController::instacne;

BZ_REGISTER(EyeController) {
  c.field("NormalEyes", &EyeController::NormalEyes);
  c.field("HappyEyes", &EyeController::HappyEyes);
  c.field("AngryEyes", &EyeController::AngryEyes);
  c.staticField("instacne", &EyeController::instacne);
  c.op("BeNormal", &EyeController::BeNormal);
  c.op("BeHappy", &EyeController::BeHappy);
  c.op("BeAngry", &EyeController::BeAngry);
  c.op("MakeHappy", &EyeController::MakeHappy);
  c.op("MakeAngry", &EyeController::MakeAngry);
}

void EyeController::awake() { instacne = this; }

void EyeController::show(GameObject* on) {
  // Unset entries are skipped. Asking for a mood whose own object is unset hides the others.
  for (GameObject* e : {NormalEyes.get(), HappyEyes.get(), AngryEyes.get()})
    if (e) e->setActive(e == on);
}

void EyeController::BeNormal() { show(NormalEyes.get()); }
void EyeController::BeHappy() { show(HappyEyes.get()); }
void EyeController::BeAngry() { show(AngryEyes.get()); }

// An earlier sequence is not cancelled: MakeHappy(1.2) and, 1 s later, MakeAngry(1.2) bring the
// normal eyes back 0.2 s into the anger.
void EyeController::MakeHappy(float delay) { startSequence(Happy(delay)); }
void EyeController::MakeAngry(float delay) { startSequence(Angry(delay)); }

Task EyeController::Happy(float delay) {
  BeHappy();
  co_await wait(delay);
  BeNormal();
}

Task EyeController::Angry(float delay) {
  BeAngry();
  co_await wait(delay);
  BeNormal();
}

}  // namespace bz
