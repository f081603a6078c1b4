// A background piece that leapfrogs ahead of the moving train: when the train's collider (tagged
// "train") enters this object's trigger area, `resetObj` is placed 12.8 units (a piece's width)
// past `currentPos`, at height 0 and depth 0. Other colliders are ignored.
#pragma once

#include "platform/registry.h"

namespace bz {

class ResetTrainBG : public Behaviour {
  BZ_BEHAVIOUR(ResetTrainBG, Behaviour)
 public:
  static constexpr float kPieceWidth = 12.8f;

  ObjRef resetObj;    // the piece to move
  ObjRef currentPos;  // the piece it is placed ahead of

  void onTriggerEnter(Collider2D& other) override;
};

}  // namespace bz
