/*
 * Each frame, update turns touches into two independent holds and runs the countdown only while
 * both are down. hold maps finger 0 or 1 to its flag, mark and renderer, so both fingers share one
 * code path. Opening deactivates this object, and onEnable resets the state for the next use.
 */
#include "menus/touc_parental.h"

#include "platform/animation.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "shell/sound_manager.h"

namespace bz {

BZ_REGISTER(ToucParental) {
  c.field("touchSprite", &ToucParental::touchSprite);
  c.field("normalSprite", &ToucParental::normalSprite);
  c.field("panelParents", &ToucParental::panelParents);
  c.field("_timer", &ToucParental::_timer);
  c.field("checkfingure1", &ToucParental::checkfingure1);
  c.field("checkfingure2", &ToucParental::checkfingure2);
  c.staticField("opened", &ToucParental::opened);
}

int ToucParental::opened = 0;

namespace {

void touParShow(const Ref<SpriteRenderer>& r, const Sprite& s) {
  if (r) r->setSpriteName(s.name);
}

}  // namespace

void ToucParental::onEnable() {
  checkfingure1 = checkfingure2 = false;
  // A hold interrupted by the gate closing (a scene change, a back button) must not leave part of
  // its second for the next opening.
  _timer = kCountdown;
  // The renderers may still be set from an earlier opening, so their sprites go back to normal
  // before the references are dropped.
  touParShow(obj1, normalSprite);
  touParShow(obj2, normalSprite);
  obj1 = {};
  obj2 = {};
  SoundManager::play(SoundName::itemMovein);
  if (auto* anim = obj().get<Animator>()) {
    anim->rebind();
    anim->play("panelin");
  }
}

ToucParental::Hold ToucParental::hold(int finger) {
  // The struct holds references: writing to a Hold changes the members themselves.
  return finger == 0 ? Hold{checkfingure1, mark1_, obj1} : Hold{checkfingure2, mark2_, obj2};
}

void ToucParental::release(int finger) {
  Hold h = hold(finger);
  h.held = false;
  touParShow(h.shown, normalSprite);
  _timer = kCountdown;
}

void ToucParental::update() {
  const Input& in = Input::get();
  Camera* cam = Camera::main();
  for (const Touch& t : in.touches()) {
    if (t.fingerId != 0 && t.fingerId != 1) continue;
    if (t.phase == TouchPhase::Began) {
      if (!cam) continue;
      const Vec3 w = cam->screenToWorld(t.position);
      // A zero-length ray tests just the point under the finger.
      auto hit = Physics::get().raycast({w.x, w.y}, {0, 0}, 0);
      if (!hit || !hit->collider) continue;
      GameObject& o = hit->collider->obj();
      if (o.name().find("Bimzel") == std::string::npos) continue;
      auto* sr = o.get<SpriteRenderer>();
      // Both fingers on one mark is one small hand, not two held places.
      const Hold other = hold(1 - t.fingerId);
      if (other.held && other.mark.get() == &o) continue;
      Hold mine = hold(t.fingerId);
      mine.mark = ObjRef(&o);
      // A mark without a sprite renderer still counts as held; it just shows no change.
      mine.shown = Ref<SpriteRenderer>(sr);
      touParShow(mine.shown, touchSprite);
      mine.held = true;
    } else if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Cancelled) {
      // Runs even when this finger held no mark, so lifting it restarts the countdown too.
      release(t.fingerId);
    }
  }
  if (!(checkfingure1 && checkfingure2)) return;
  _timer -= float(Engine::current()->deltaTime());
  // Counting from 2 to below 1 takes about one second of frames with both marks held.
  if (_timer >= 1) return;
  ++opened;
  if (panelParents) panelParents->setActive(true);
  touParShow(obj1, normalSprite);
  touParShow(obj2, normalSprite);
  obj().setActive(false);
}

}  // namespace bz
