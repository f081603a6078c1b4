// A wagon slot: takes an item of its kind brought onto it and seats it on its wagon; marks any
// other item as refused (the item shows the wrong drop when the finger lifts).
//
// A taken item hops onto `positonJump` (0.5 s), drops behind the wagon's side (sorting order 14)
// and becomes a child of the wagon; 0.2 s later it joins the items on the train (ObjCol) and the
// slot switches itself off. The seating that ends with three items taken since the train last
// left the loading stop, while no slot in `checkIsAnim` is still seating, sends the train to the
// first station: the last seating to finish starts the trip.
//
// On its first frame each slot registers as the one slot in `colTrain` (emptying the list) and
// clears the count, so the slot whose first frame runs last is the registered one; the train
// driver brings it back at the loading stop, and the others through its `boxCol`.
#pragma once

#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/scheduler.h"

namespace bz {

class trainCollision : public Behaviour {
  BZ_BEHAVIOUR(trainCollision, Behaviour)
 public:
  static constexpr int kItemsPerTurn = 3;
  static constexpr int kSeatedOrder = 14;  // sorting order of an item once it drops into a wagon

  std::string msg;        // the kind of item the slot takes (a piece's msg)
  bool ismoving = false;  // from taking an item until it is seated
  ObjRef positonJump;     // where a taken item hops to
  // The slots that must be done seating before the train leaves (all of the train's).
  std::vector<Ref<trainCollision>> checkIsAnim;

  static int val;                       // items taken since the train last left the loading stop
  static std::vector<ObjRef> ObjCol;    // the items on the train
  static std::vector<ObjRef> colTrain;  // the registered slot

  // The seating of a taken item.
  Task DelayWork(ObjRef item);
  bool ChecKIsANimPlaying() const;

  void onTriggerEnter(Collider2D& other) override;

 protected:
  void start() override;
};

}  // namespace bz
