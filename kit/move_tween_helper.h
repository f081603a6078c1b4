// A move of its object, configured in the scene: to EndPoint (x, y; z stays), or from it
// back to where the object stands.
//
//   MoveTweenHelper        restarts each time it is enabled (recording intPos first) and,
//                          when disabled, stops its move and puts the object back at intPos.
//   MoveTweenHelper_paino  the piano scenes' copy: starts once, on its first frame, and
//                          leaves its move running when disabled.
// With playOnce neither starts by itself: PlayTween does.
#pragma once

#include "kit/tween_kinds.h"

namespace bz {

enum class MoveDirection { MoveTo, MoveFrom };

class MoveTween : public Behaviour {
 public:
  Ease EaseType = Ease::linear;
  LoopKind loopType = LoopKind::none;
  MoveDirection toTransform = MoveDirection::MoveTo;
  float time = 1;   // seconds
  float delay = 0;  // seconds before it starts
  Vec3 EndPoint;    // x and y are the target; z is not used
  bool playOnce = false;
  bool islocal = false;  // EndPoint is a local position

  void PlayTween();

 protected:
  TweenHandle tween_;
};

class MoveTweenHelper : public MoveTween {
  BZ_BEHAVIOUR(MoveTweenHelper, Behaviour)
 public:
  Vec3 intPos;  // world position when it was last enabled

 protected:
  void onEnable() override;
  void onDisable() override;
};

class MoveTweenHelper_paino : public MoveTween {
  BZ_BEHAVIOUR(MoveTweenHelper_paino, Behaviour)
 protected:
  void start() override;
};

}  // namespace bz

BZ_ENUM_NAMES(bz::MoveDirection, "MoveTo", "MoveFrom")
