// A toy box: takes a held piece of its kind (it hops in, one of the two reaction objects shows
// up, it shrinks behind the box's front and is put away) and refuses any other (wrongPos and
// wrongCheck on the piece). The static `val` counts the pieces taken since the turn began; the
// box whose put-away brings it to three while no box in `moveCheck` is still taking a piece
// starts the next turn.
#pragma once

#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/scheduler.h"

namespace bz {

class ToyCollision : public Behaviour {
  BZ_BEHAVIOUR(ToyCollision, Behaviour)
 public:
  static constexpr int kTurnSize = 3;
  static constexpr int kInBoxOrder = 17;  // sorting order of a piece sinking into the box
  static constexpr int kPieceOrder = 20;  // sorting order of a piece at play

  std::string msg;        // the kind of piece taken
  bool ismoving = false;  // from taking a piece until it is put away
  ObjRef exp1, epx2;      // reaction objects; one of them shows up on each right drop
  static int val;
  static std::vector<Ref<ToyCollision>> moveCheck;

  Task NextTurn(ObjRef piece);
  static bool ChecKIsANimPlaying();

  void onTriggerEnter(Collider2D& other) override;

 protected:
  void start() override;
};

}  // namespace bz
