// A shape outline: takes a held piece of its kind (it sits on the outline, hops on the spot,
// shrinks away, and one of the two characters smiles) and refuses any other. Counting and the
// end of the turn as for ToyCollision, with counters of its own.
#pragma once

#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/scheduler.h"

namespace bz {

class MatchShapeCollision : public Behaviour {
  BZ_BEHAVIOUR(MatchShapeCollision, Behaviour)
 public:
  static constexpr int kTurnSize = 3;

  std::string msg;
  bool ismoving = false;
  static int val;
  static std::vector<Ref<MatchShapeCollision>> moveCheck;

  Task NextTurn(ObjRef piece);
  static bool ChecKIsANimPlaying();

  void onTriggerEnter(Collider2D& other) override;

 protected:
  void start() override;
};

}  // namespace bz
