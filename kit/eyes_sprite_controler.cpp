/*
 * Shows moods on a face by swapping eye and lip sprites. The mood calls all end in hold(), which
 * hides the tongue, shows the mood and, if asked, returns to normal. The Experssion calls start
 * the sequence themselves, while MakeSad() and MakeHappy() hand back a task for the caller to
 * start.
 */
#include "kit/eyes_sprite_controler.h"

namespace bz {

Ref<EyesSpriteControler> EyesSpriteControler::instance;
Ref<EyesSpriteControler> EyesSpriteControler::instance2;

BZ_REGISTER(EyesSpriteControler) {
  c.field("sad", &EyesSpriteControler::sad);
  c.field("happy", &EyesSpriteControler::happy);
  c.field("normal", &EyesSpriteControler::normal);
  c.field("Eyes", &EyesSpriteControler::Eyes);
  c.field("Lipsad", &EyesSpriteControler::Lipsad);
  c.field("Liphappy", &EyesSpriteControler::Liphappy);
  c.field("Lipnormal", &EyesSpriteControler::Lipnormal);
  c.field("Lip", &EyesSpriteControler::Lip);
  c.field("ischar2", &EyesSpriteControler::ischar2);
  c.field("tounge", &EyesSpriteControler::tounge);
  c.staticField("instance", &EyesSpriteControler::instance);
  c.staticField("instance2", &EyesSpriteControler::instance2);
}

// A face that starts later with the same ischar2 value replaces the earlier one.
void EyesSpriteControler::start() {
  if (ischar2)
    instance2 = this;
  else
    instance = this;
}

// An unset Eyes or Lip is skipped: a face without a mouth still shows its eyes.
void EyesSpriteControler::show(const Sprite& eyes, const Sprite& lip) {
  if (Eyes) Eyes->setSpriteName(eyes.name);
  if (Lip) Lip->setSpriteName(lip.name);
}

void EyesSpriteControler::showTongue(bool on) {
  if (tounge) tounge->setEnabled(on);
}

// eyes and lip stay references inside the coroutine, so pass members of the face, not temporaries.
// With isNormal false the delay is unused: the mood stays and the tongue returns at once.
Task EyesSpriteControler::hold(const Sprite& eyes, const Sprite& lip, float delay, bool isNormal) {
  showTongue(false);
  show(eyes, lip);
  if (isNormal) {
    co_await wait(delay);
    show(normal, Lipnormal);
  }
  showTongue(true);
}

Task EyesSpriteControler::MakeSad(float delay, bool isNormal) { return hold(sad, Lipsad, delay, isNormal); }

Task EyesSpriteControler::MakeHappy(float delay, bool isNormal) {
  return hold(happy, Liphappy, delay, isNormal);
}

void EyesSpriteControler::SadExperssion(float delay, bool isNormal) {
  startSequence(MakeSad(delay, isNormal));
}

void EyesSpriteControler::HappyExperssion(float delay, bool isNormal) {
  startSequence(MakeHappy(delay, isNormal));
}

}  // namespace bz
