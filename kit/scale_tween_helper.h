// A scale of its object to EndPoint (x, y; z stays), or from it back to its scale. Restarts
// each time it is enabled; when disabled it stops and leaves the object at scale (0, 0, 1),
// invisible until it is enabled again. ScaleTweenHelper_paino is the piano scenes' copy.
#pragma once

#include "kit/tween_kinds.h"

namespace bz {

enum class ScaleDirection { ScaleTo, ScaleFrom };

class ScaleTween : public Behaviour {
 public:
  Ease EaseType = Ease::linear;
  LoopKind loopType = LoopKind::none;
  ScaleDirection toTransform = ScaleDirection::ScaleTo;
  float time = 1;
  float delay = 0;
  Vec3 EndPoint;  // x and y are the target scale; z is not used

  void PlayTween();

 protected:
  void onEnable() override;
  void onDisable() override;
  TweenHandle tween_;
};

class ScaleTweenHelper : public ScaleTween {
  BZ_BEHAVIOUR(ScaleTweenHelper, Behaviour)
};

class ScaleTweenHelper_paino : public ScaleTween {
  BZ_BEHAVIOUR(ScaleTweenHelper_paino, Behaviour)
};

}  // namespace bz

BZ_ENUM_NAMES(bz::ScaleDirection, "ScaleTo", "ScaleFrom")
