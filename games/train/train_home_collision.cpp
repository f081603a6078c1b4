/*
 * Runs a delivery from contact to departure: a matching piece starts the DelayWork sequence, which
 * lands it, replays the figure and ends in MoveTrain. That call either sends the train to a
 * numbered stop or closes the turn by drawing new items or ending the level. The static lists
 * ObjCol and colTrain are shared state, while val carries the row's progress from one delivery to
 * the next.
 */
#include "games/train/train_home_collision.h"

#include <algorithm>

#include "games/train/train_anim_handler.h"
#include "games/train/train_collision.h"
#include "kit/draging.h"
#include "platform/animation.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/random.h"
#include "platform/tween.h"
#include "shell/sound_manager.h"

namespace bz {

BZ_REGISTER(TrainHomeCollision) {
  c.field("msg", &TrainHomeCollision::msg);
  c.field("stationNumber", &TrainHomeCollision::stationNumber);
  c.field("delay", &TrainHomeCollision::delay);
  c.field("anim", &TrainHomeCollision::anim);
  c.field("pos", &TrainHomeCollision::pos);
  c.field("val", &TrainHomeCollision::val);
  c.field("Obj1", &TrainHomeCollision::Obj1);
  c.field("Obj2", &TrainHomeCollision::Obj2);
  c.field("Obj3", &TrainHomeCollision::Obj3);
  c.field("rand", &TrainHomeCollision::rand);
  c.op("MoveTrain", &TrainHomeCollision::MoveTrain);
}

namespace {
// The name of the first layer of the animator's controller ("" without one).
std::string trainFigureState(const Animator& a) {
  Engine* e = Engine::current();
  const Scene* scene = a.gameObject()->scene();
  if (!e || !a.hasController()) return "";
  auto ctrl = e->service<AnimationSystem>().controller(a.controller, scene ? scene->file() : "");
  return ctrl && !ctrl->layers.empty() ? ctrl->layers[0].name : "";
}
}  // namespace

void TrainHomeCollision::awake() {
  if (anim) pos = anim->position();
}

void TrainHomeCollision::onTriggerEnter(Collider2D& other) {
  GameObject* piece = other.gameObject();
  Draging* d = piece ? piece->get<Draging>() : nullptr;
  if (!d) return;
  auto& onTrain = trainCollision::ObjCol;
  // Erases each entry for this piece, and changes nothing when it is not listed.
  onTrain.erase(std::remove(onTrain.begin(), onTrain.end(), ObjRef(piece)), onTrain.end());
  if (msg != d->msg) {
    d->refuse(obj().position());
    return;
  }
  SoundManager::play(SoundName::collision);
  // Runs after the erase above, so it locks the pieces still on the train and not the one being
  // delivered.
  for (const ObjRef& item : onTrain) setPieceTakeable(item.get(), false);
  d->take();
  startSequence(DelayWork(piece));
}

Task TrainHomeCollision::DelayWork(ObjRef item) {
  // Without a figure the row starts at the home itself.
  const Vec3 at = anim ? anim->position() : obj().position();
  pos = {at.x + val, kRowHeight, at.z};
  // Advanced before the first wait, so a delivery that starts meanwhile gets its own place. With
  // the figure at x 2 and val 0, landings fall at 2, 3.5 and 5.
  val += kRowStep;
  TweenHandle landing;
  if (item) landing = tweens().jump(item.get(), pos, 0.5f, 1, 0.5f);
  co_await wait(0.5);
  // The wait can end in the frame before the hop's last step: land it, or the bounce below would
  // centre on a point short of the row (and above it).
  landing.complete();
  // Tested again because the piece may have gone during the wait.
  if (item) {
    item->setParent(obj().parent(), true);
    if (anim && !anim->activeInHierarchy()) {
      anim->setActive(true);
      item->setActive(false);
    }
    // The target is the piece's own position, read after the reparenting, so the hops stay on the
    // spot.
    tweens().jump(item.get(), item->position(), 0.5f, 4, 2);
  }
  if (anim)
    if (auto* a = anim->get<Animator>()) {
      a->rebind();
      std::string state = trainFigureState(*a);
      if (!state.empty()) a->play(state);
    }
  // With the 0.5 s above this makes 2 s, and the train leaves 0.5 s before the 2 s bounce ends.
  co_await wait(1.5);
  MoveTrain();
}

void TrainHomeCollision::draw(std::vector<ObjRef>& list, const char* name) {
  if (list.empty()) {
    log("TrainHomeCollision on " + obj().path() + ": " + name + " has no item left for this turn");
    return;
  }
  // The upper bound is excluded: three items give an index from 0 to 2. Erasing that entry below
  // keeps an item from being drawn twice.
  rand = rng().range(0, int(list.size()));
  if (GameObject* item = list[size_t(rand)].get()) item->setActive(true);
  list.erase(list.begin() + rand);
}

void TrainHomeCollision::MoveTrain() {
  TrainAnimHandler* driver = TrainAnimHandler::instance.get();
  if (!driver) {
    log("TrainHomeCollision on " + obj().path() + ": the scene has no TrainAnimHandler to send on");
    return;
  }
  if (stationNumber != 0) {
    driver->MoveTowardsTarget(stationNumber, delay);
    return;
  }
  for (const ObjRef& slot : trainCollision::colTrain)
    if (slot) slot->setActive(true);
  // Obj1 alone decides whether turns remain. If Obj2 or Obj3 runs out sooner, draw logs it and the
  // turn goes on without that item.
  if (Obj1.empty()) {
    startSequence(TrainAnimHandler::levelEnd(driver));
    return;
  }
  draw(Obj1, "Obj1");
  draw(Obj2, "Obj2");
  draw(Obj3, "Obj3");
  driver->MoveTowardsTarget(0, delay);
}

}  // namespace bz
