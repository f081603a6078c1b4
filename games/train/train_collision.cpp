/*
 * Loads items onto the train. A matching item is counted and taken on contact, and DelayWork then
 * seats it over 0.7 s: hop, reparenting, entry in ObjCol. A slot that finds three counted and no
 * listed slot still seating sends the driver to stop 1. The count and both lists are static, so
 * they are reset by start and the load-level callback between them.
 */
#include "games/train/train_collision.h"

#include "games/train/train_anim_handler.h"
#include "kit/draging.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/sprite.h"
#include "platform/tween.h"
#include "shell/function_caller.h"
#include "shell/sound_manager.h"

namespace bz {

int trainCollision::val = 0;
std::vector<ObjRef> trainCollision::ObjCol;
std::vector<ObjRef> trainCollision::colTrain;

BZ_REGISTER(trainCollision) {
  c.field("msg", &trainCollision::msg);
  c.field("ismoving", &trainCollision::ismoving);
  c.field("positonJump", &trainCollision::positonJump);
  c.field("checkIsAnim", &trainCollision::checkIsAnim);
  c.staticField("val", &trainCollision::val);
  c.staticField("ObjCol", &trainCollision::ObjCol);
  c.staticField("colTrain", &trainCollision::colTrain);
}

namespace {
// The lists outlive the scenes; every scene load from a button starts them afresh.
[[maybe_unused]] const bool kTrainListsEmptiedByLoadLevel = (FunctionCaller::onLoadLevel().push_back([] {
  trainCollision::ObjCol.clear();
  trainCollision::colTrain.clear();
}),
                                                             true);
}  // namespace

void trainCollision::start() {
  // With slots starting in the order A, B, C the list ends up holding C alone.
  colTrain.clear();
  colTrain.push_back(&obj());
  val = 0;
}

bool trainCollision::ChecKIsANimPlaying() const {
  for (const Ref<trainCollision>& slot : checkIsAnim)
    if (slot && slot->ismoving) return true;
  return false;
}

void trainCollision::onTriggerEnter(Collider2D& other) {
  GameObject* piece = other.gameObject();
  Draging* d = piece ? piece->get<Draging>() : nullptr;
  if (!d) return;
  if (msg != d->msg) {
    d->refuse(obj().position());
    return;
  }
  SoundManager::play(SoundName::collision);
  ++val;
  ismoving = true;
  d->take();
  startSequence(DelayWork(piece));
}

Task trainCollision::DelayWork(ObjRef item) {
  if (item && positonJump) tweens().jump(item.get(), positonJump->position(), 2, 1, 0.5f);
  co_await wait(0.25);
  if (item)
    if (auto* r = item->get<SpriteRenderer>()) r->sortingOrder = kSeatedOrder;
  co_await wait(0.25);
  if (item) item->setParent(obj().parent(), true);
  ismoving = false;
  co_await wait(0.2);
  // Added before this slot can start the trip, so that MoveTowardsTarget locks this item too.
  if (item) ObjCol.push_back(item);
  // If the third item is taken 0.4 s after the second, the second's check at 0.7 s finds it
  // seating until 0.9 s and skips; the third's own check at 1.1 s starts the trip.
  if (val == kItemsPerTurn && !ChecKIsANimPlaying()) {
    // Zeroed on departure, so a slot finishing later finds no full count and starts no second
    // trip.
    val = 0;
    if (TrainAnimHandler* driver = TrainAnimHandler::instance.get())
      driver->MoveTowardsTarget(1, TrainAnimHandler::kToFirstStation);
    else
      log("trainCollision on " + obj().path() +
          ": the train is loaded but the scene has no TrainAnimHandler");
  }
  obj().setActive(false);
}

}  // namespace bz
