// The data object of the toy and shape sorting games. Each turn the three pieces (one per kind:
// green, red, blue) come back at their recorded places with a picture drawn at random from
// their kind's list, which loses it; the turn that finds the pictures gone clears the level.
// The drop targets (ToyCollision or MatchShapeCollision) call CreatObject when a turn is done.
#pragma once

#include <vector>

#include "platform/registry.h"
#include "platform/sprite.h"

namespace bz {

class ToyData : public Behaviour {
  BZ_BEHAVIOUR(ToyData, Behaviour)
 public:
  std::vector<Sprite> green, red, blue;  // pictures still to show, one of each per turn
  ObjRef greenDrag, redDrag, blueDrag;   // the pieces
  Vec3 posGreen, posRed, posBlue;        // the pieces' places, recorded on the first frame
  int val = 0;                           // index last drawn
  ObjRef levelClear;
  static Ref<ToyData> instance;

  // Starts a turn, or ends the level once the pictures have run out.
  void CreatObject();

 protected:
  void start() override;

 private:
  void deal(std::vector<Sprite>& pictures, const ObjRef& piece, Vec3 place, const char* kind);
};

}  // namespace bz
