/*
 * Turns the first touch into a press, a drag and a release of the piece, all driven from update().
 * Drop targets step in during the drag through heldPiece(), take() and refuse(). A refusal is only
 * a note in wrongPos and wrongCheck; release() starts WrongEffect(), which reads that note and
 * sends the piece home with flyBack(). press() has to come first, since it records the rest
 * position and sorting order that the way back restores.
 */
#include "kit/draging.h"

#include "kit/eye_controller.h"
#include "kit/eyes_sprite_controler.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/tween.h"
#include "shell/sound_manager.h"
#include "shell/utility.h"

namespace bz {

BZ_REGISTER(Draging) {
  c.field("Initial_posoition", &Draging::Initial_posoition);
  c.field("offset", &Draging::offset);
  c.field("moveAway", &Draging::moveAway);
  c.field("check", &Draging::check);
  c.field("clickOff", &Draging::clickOff);
  c.field("clickOff1", &Draging::clickOff1);
  c.field("clickOn", &Draging::clickOn);
  c.field("spriteToChange", &Draging::spriteToChange);
  c.field("changeSorting", &Draging::changeSorting);
  c.field("sortingLayer", &Draging::sortingLayer);
  c.field("msg", &Draging::msg);
  c.field("wrongCheck", &Draging::wrongCheck);
  c.field("wrongPos", &Draging::wrongPos);
  c.field("floatjumpVal", &Draging::floatjumpVal);
  c.field("notwrongShowAtpos", &Draging::notwrongShowAtpos);
  c.field("wrongExp", &Draging::wrongExp);
  c.field("initlsort", &Draging::initlsort);
  c.field("indicateObj", &Draging::indicateObj);
  c.field("islocal", &Draging::islocal);
  c.field("isExp", &Draging::isExp);
}

namespace {
void showDragSprite(GameObject& o, const std::vector<Sprite>& sprites, size_t i) {
  // A list must hold both sprites; a scene that gives one is shown as it is.
  if (sprites.size() < 2) return;
  if (auto* r = o.get<SpriteRenderer>()) r->setSpriteName(sprites[i].name);
}

void setPieceCollider(GameObject& o, bool on) {
  if (auto* c = o.get<BoxCollider2D>()) c->setEnabled(on);
}

void sadFaceFor(const Ref<EyesSpriteControler>& face) {
  if (face) face->startSequence(face->MakeSad(0.5f, true));
}
}  // namespace

Draging* heldPiece(Collider2D& other) {
  GameObject* piece = other.gameObject();
  Draging* d = piece ? piece->get<Draging>() : nullptr;
  return d && d->enabled() && d->check ? d : nullptr;
}

// A null piece is ignored, and a piece with just one of the two components gets that one switched.
void setPieceTakeable(GameObject* piece, bool on) {
  if (!piece) return;
  if (auto* d = piece->get<Draging>()) d->setEnabled(on);
  setPieceCollider(*piece, on);
}

void Draging::take() {
  setPieceTakeable(gameObject(), false);
  // Cleared as well, or a piece made takeable again would go on following the finger without a new
  // press.
  check = false;
}

void Draging::refuse(Vec3 at) {
  // A later refusal in the same drag overwrites this, so the last refusing target counts.
  wrongPos = at;
  wrongCheck = true;
}

// Scene mistakes that would leave a piece dead under the finger get one line each.
void Draging::awake() {
  if (!obj().get<BoxCollider2D>())
    log(obj().path() + ": Draging needs a BoxCollider2D on its object; the piece cannot be picked up");
  else if (!obj().get<Rigidbody2D>())
    log(obj().path() + ": Draging has no Rigidbody2D; drop targets will not notice the piece");
}

void Draging::update() {
  if (Input::get().touchCount() == 0) return;
  GameObject& o = obj();
  if (Utility::getTouched_Phase2D(0) == TouchPhase::Began && Utility::isClicked_2D(o.get<BoxCollider2D>()))
    press(Utility::getPositionVector2());
  // Runs in the frames of the press and the release too, so the piece is dropped at the finger's
  // last position.
  if (check) {
    Vec2 f = Utility::getPositionVector2();
    o.setPosition({f.x + offset.x, f.y + offset.y, o.position().z});
  }
  // check is false once a target has taken the piece, so lifting the finger then starts no flight
  // back.
  if (Utility::getTouched_Phase2D(0) == TouchPhase::Ended && check) release();
}

void Draging::press(Vec2 finger) {
  GameObject& o = obj();
  SoundManager::play(SoundName::clickObject);
  if (indicateObj) {
    tweens().scale(indicateObj.get(), {1.1f, 1.1f, 1.1f}, 0.3f);
    tweens().color(indicateObj.get(), Color::white(), 0.3f);
  }
  Vec3 p = o.position();
  // With the piece at y 2, the finger at 1.5 and moveAway 0.5, offset.y is 1 and the piece goes to
  // 2.5, which is 0.5 above its rest.
  offset = {p.x - finger.x, p.y + moveAway - finger.y};
  check = true;
  Initial_posoition = islocal ? o.localPosition() : p;
  wrongPos = Initial_posoition;
  wrongCheck = false;
  if (clickOff) clickOff->setActive(false);
  if (clickOff1) clickOff1->setActive(false);
  if (changeSorting) {
    if (auto* r = o.get<SpriteRenderer>()) {
      initlsort = r->sortingOrder;
      r->sortingOrder = sortingLayer;
    }
  }
  if (clickOn) clickOn->setActive(true);
  showDragSprite(o, spriteToChange, 1);
}

void Draging::release() {
  check = false;
  startSequence(WrongEffect());
  if (indicateObj) {
    tweens().scale(indicateObj.get(), {1, 1, 1}, 0.3f);
    tweens().color(indicateObj.get(), {1, 1, 1, 0.8f}, 0.3f);
  }
  showDragSprite(obj(), spriteToChange, 0);
  if (clickOff) clickOff->setActive(true);
  if (clickOn) clickOn->setActive(false);
}

void Draging::flyBack(float height) {
  GameObject& o = obj();
  if (!islocal) {
    tweens().jump(&o, Initial_posoition, height, 1, 0.3f);
    return;
  }
  // A local flight follows a parent that moves meanwhile (a piece riding a wagon).
  ObjRef self(&o);
  Vec3 from = o.localPosition(), to = Initial_posoition;
  auto hop = [self, from, to, height](float s) {
    // The object can be gone before the 0.3 s are over, so each step looks it up again.
    if (GameObject* g = self.get()) {
      Vec3 p = lerp(from, to, s);
      // The sine lifts the straight path: with height 1.5 the piece is 1.5 above the midpoint at s
      // = 0.5. The ends are left out so that it lands exactly on the rest position.
      if (s > 0 && s < 1) p.y += height * std::fabs(std::sin(kPi * s));
      g->setLocalPosition(p);
    }
  };
  tweens().value(&o, 0, 1, 0.3f, hop).setEase(Ease::linear);
}

// Handles the plain release too, in the else branch. The collider stays off through the waits, so
// press() cannot record a position in mid-flight as the rest position.
Task Draging::WrongEffect() {
  GameObject& o = obj();
  setPieceCollider(o, false);
  if (wrongCheck) {
    if (isExp) sadFaceFor(EyesSpriteControler::instance);
    if (msg == "small") sadFaceFor(EyesSpriteControler::instance);
    if (msg == "big") sadFaceFor(EyesSpriteControler::instance2);
    SoundManager::play(SoundName::wrongEffect);
    if (wrongExp) wrongExp->setActive(true);
    if (auto eyes = EyeController::instacne) eyes->BeAngry();
    if (!notwrongShowAtpos) o.setPosition(wrongPos);
    tweens().punchRotation(&o, 20, 1, 10, 1);
    co_await wait(1);
    flyBack(1.5f);
    co_await wait(0.3);
    wrongCheck = false;
  } else {
    flyBack(floatjumpVal);
    co_await wait(0.3);
  }
  setPieceCollider(o, true);
  if (changeSorting) {
    // Follows the collider without a wait between, so no press can save the held order as the
    // resting one.
    if (auto* r = o.get<SpriteRenderer>()) r->sortingOrder = initlsort;
  }
  if (auto eyes = EyeController::instacne) eyes->BeNormal();
}

}  // namespace bz
