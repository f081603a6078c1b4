// The train driver, one per train scene. On its first frame the train rolls in (its local X to
// 3.2 in 1.5 s) with its horn and, 1 s later, drives to the loading stop; from then on the wagon
// slots and station homes send it from stop to stop, and the last home of the last turn has it
// drive out (its local X to 15) before the level-clear overlay comes.
//
// A trip moves `targetMove` (what the train and the camera ride on) along world X to the stop,
// with the chugging sound looped and "playAnim" on; every later trip starts with the horn. While
// the train travels the items on it cannot be taken. At the loading stop the wagon slots come
// back: the one registered in trainCollision::colTrain and those listed in `boxCol`.
#pragma once

#include <vector>

#include "platform/animation.h"
#include "platform/registry.h"
#include "platform/scheduler.h"

namespace bz {

class TrainAnimHandler : public Behaviour {
  BZ_BEHAVIOUR(TrainAnimHandler, Behaviour)
 public:
  static constexpr float kEnterX = 3.2f;     // local X of the train once it has rolled in
  static constexpr float kLeaveX = 15;       // local X it drives out to
  static constexpr float kRollTime = 1.5f;   // seconds of either roll
  static constexpr double kFirstTripAt = 1;  // the trip to the loading stop starts then
  static constexpr float kFirstTripTime = 2.5f;
  static constexpr float kToFirstStation = 4;  // seconds from the loading stop to station 1
  static constexpr double kClearAfter = 1.5;   // from the drive-out to the level-clear overlay

  std::vector<ObjRef> target;  // the stops: 0 the loading stop, k >= 1 the k-th station
  ObjRef targetMove;           // moved along world X to bring the train to a stop
  ObjRef trainFirst;           // the train itself; rolls along its local X in and out
  Ref<Animator> trainAnim;     // bool "playAnim": on while the train travels
  bool isfirst = false;        // set on the first trip; every later trip starts with the horn
  std::vector<ObjRef> boxCol;  // activated at each arrival at the loading stop
  ObjRef levelClear;           // the level-clear overlay, activated at the end

  // The driver of the current scene, published on its first frame.
  static Ref<TrainAnimHandler> instance;

  void CallMove();
  // A trip to stop `targetval` lasting `_time` seconds; StopAnim(targetval) when it arrives.
  void MoveTowardsTarget(int targetval, float _time);
  void StopAnim(int targetval);
  void LevelCleared();

  // The level end: the train drives out, the shared lists are emptied, and the overlay comes.
  // It belongs to whichever behaviour starts it (the last station home).
  static Task levelEnd(Ref<TrainAnimHandler> driver);

 protected:
  void start() override;
};

}  // namespace bz
