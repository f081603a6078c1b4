// A station home: takes the item of its kind brought to it off the train and sets it down beside
// the station's figure, then sends the train on; marks any other item as refused.
//
// Any item tried here leaves the train's list (trainCollision::ObjCol), taken or not. A taken
// item hops to the next place of the row beside `anim` (the first at the figure's X, each next
// one 1.5 further, all at height 0.5), becomes part of the station and bounces on the spot while
// the figure plays its state (the one named like its controller's first layer). A figure that
// starts inactive shows up in place of the first item brought to it. 2 s after the take the train
// leaves for stop `stationNumber`; the home whose `stationNumber` is 0 ends the turn: it brings
// back the registered wagon slot, lays out the next turn's items (one drawn at random from each
// of Obj1, Obj2, Obj3) and sends the train to the loading stop, or, once Obj1 is empty, ends the
// level.
#pragma once

#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/scheduler.h"

namespace bz {

class TrainHomeCollision : public Behaviour {
  BZ_BEHAVIOUR(TrainHomeCollision, Behaviour)
 public:
  static constexpr float kRowStep = 1.5f;    // from one delivered item to the next
  static constexpr float kRowHeight = 0.5f;  // world y of the delivered items

  std::string msg;                       // the kind of item the home takes
  int stationNumber = 0;                 // the stop the train goes to next; 0: back to the loading stop
  float delay = 0;                       // seconds of that trip
  ObjRef anim;                           // the station's figure
  Vec3 pos;                              // where the current delivery lands
  float val = 0;                         // X offset from the figure of the next delivery
  std::vector<ObjRef> Obj1, Obj2, Obj3;  // the next turns' items, inactive, one kind each
  int rand = 0;                          // the index last drawn

  Task DelayWork(ObjRef item);
  void MoveTrain();

  void onTriggerEnter(Collider2D& other) override;

 protected:
  void awake() override;

 private:
  void draw(std::vector<ObjRef>& list, const char* name);
};

}  // namespace bz
