/*
 * Drives the train between stops and switches what can be taken along the way. The first frame
 * publishes the driver, rolls the train in and schedules the trip to stop 0; a loaded train is
 * sent on through MoveTowardsTarget. A trip locks the items in trainCollision::ObjCol, and its
 * tween's completion calls StopAnim, which unlocks them. levelEnd empties the shared lists and
 * finishes with the overlay.
 */
#include "games/train/train_anim_handler.h"

#include "games/train/train_collision.h"
#include "kit/draging.h"
#include "platform/log.h"
#include "platform/tween.h"
#include "shell/sound_manager.h"

namespace bz {

Ref<TrainAnimHandler> TrainAnimHandler::instance;

BZ_REGISTER(TrainAnimHandler) {
  c.field("target", &TrainAnimHandler::target);
  c.field("targetMove", &TrainAnimHandler::targetMove);
  c.field("trainFirst", &TrainAnimHandler::trainFirst);
  c.field("trainAnim", &TrainAnimHandler::trainAnim);
  c.field("isfirst", &TrainAnimHandler::isfirst);
  c.field("boxCol", &TrainAnimHandler::boxCol);
  c.field("levelClear", &TrainAnimHandler::levelClear);
  c.staticField("instance", &TrainAnimHandler::instance);
  c.op("CallMove", &TrainAnimHandler::CallMove);
  c.op("StopAnim", &TrainAnimHandler::StopAnim);
  c.op("LevelCleared", &TrainAnimHandler::LevelCleared);
}

namespace {
void setTrainObjectsActive(const std::vector<ObjRef>& objs, bool on) {
  for (const ObjRef& o : objs)
    if (o) o->setActive(on);
}
}  // namespace

void TrainAnimHandler::start() {
  instance = this;
  if (trainFirst) tweens().moveLocalX(trainFirst.get(), kEnterX, kRollTime);
  // The wheels turn while it rolls in, not only once the trip has begun.
  if (trainAnim) trainAnim->setBool("playAnim", true);
  // This fires 1 s in, while the 1.5 s roll still runs; the roll works on trainFirst's local X and
  // the trip on targetMove's world X.
  invoke("CallMove", kFirstTripAt);
  SoundManager::play(SoundName::horn);
}

void TrainAnimHandler::CallMove() { MoveTowardsTarget(0, kFirstTripTime); }

void TrainAnimHandler::MoveTowardsTarget(int targetval, float _time) {
  // A negative or too large index gives null, so a bad stop is logged before any state has
  // changed.
  GameObject* stop =
      targetval >= 0 && size_t(targetval) < target.size() ? target[size_t(targetval)].get() : nullptr;
  if (!stop || !targetMove) {
    log("TrainAnimHandler on " + obj().path() + ": no trip to stop " + std::to_string(targetval) + " (" +
        (targetMove ? "target has no such stop" : "targetMove is not set") + ")");
    return;
  }
  // Still false on the first trip, since start has already sounded the horn.
  if (isfirst) SoundManager::play(SoundName::horn);
  SoundManager::playLoop(SoundName::train);
  isfirst = true;
  for (const ObjRef& item : trainCollision::ObjCol) setPieceTakeable(item.get(), false);
  if (targetval == 0) setTrainObjectsActive(trainCollision::colTrain, false);
  if (trainAnim) trainAnim->setBool("playAnim", true);
  // The driver may be gone when the tween completes; the Ref then reads as unset and the call is
  // skipped.
  Ref<TrainAnimHandler> self(this);
  tweens().moveX(targetMove.get(), stop->position().x, _time).onComplete([self, targetval] {
    if (TrainAnimHandler* d = self.get()) d->StopAnim(targetval);
  });
}

void TrainAnimHandler::StopAnim(int targetval) {
  SoundManager::stop(SoundName::train);
  if (trainAnim) trainAnim->setBool("playAnim", false);
  for (const ObjRef& item : trainCollision::ObjCol) setPieceTakeable(item.get(), true);
  if (targetval == 0) {
    setTrainObjectsActive(trainCollision::colTrain, true);
    setTrainObjectsActive(boxCol, true);
  }
}

void TrainAnimHandler::LevelCleared() { startSequence(levelEnd(this)); }

Task TrainAnimHandler::levelEnd(Ref<TrainAnimHandler> driver) {
  if (TrainAnimHandler* d = driver.get()) {
    if (d->trainFirst) tweens().moveLocalX(d->trainFirst.get(), kLeaveX, kRollTime);
    if (d->trainAnim) d->trainAnim->setBool("playAnim", true);
  }
  trainCollision::ObjCol.clear();
  trainCollision::colTrain.clear();
  co_await wait(kClearAfter);
  // Looked up again because the driver can go away during the wait, which lasts as long as the
  // roll-out (1.5 s).
  if (TrainAnimHandler* d = driver.get())
    if (d->levelClear) d->levelClear->setActive(true);
}

}  // namespace bz
