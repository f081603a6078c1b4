// A turn of its object to EndingRotation (world Euler angles, degrees; only z turns in 2D), or
// from it back. Starts once, on its first frame, recording where it started in intialpos;
// disabling it stops the turn and puts that rotation back, and so does ResetObj.
// RotateTweenHelper_paino is the piano scenes' copy and behaves the same.
#pragma once

#include "kit/tween_kinds.h"

namespace bz {

enum class RotateDirection { RotateTo, RotateFrom };

class RotateTween : public Behaviour {
 public:
  Ease EaseType = Ease::linear;
  LoopKind loopType = LoopKind::none;
  RotateDirection toTransform = RotateDirection::RotateTo;
  float time = 1;
  float delay = 0;
  Vec3 EndingRotation;  // degrees about x, y, z
  Vec3 intialpos;       // world Euler angles on the first frame

  void PlayTween();
  void ResetObj();

 protected:
  void start() override;
  void onDisable() override;
  TweenHandle tween_;
  bool recorded_ = false;
};

class RotateTweenHelper : public RotateTween {
  BZ_BEHAVIOUR(RotateTweenHelper, Behaviour)
};

class RotateTweenHelper_paino : public RotateTween {
  BZ_BEHAVIOUR(RotateTweenHelper_paino, Behaviour)
};

}  // namespace bz

BZ_ENUM_NAMES(bz::RotateDirection, "RotateTo", "RotateFrom")
