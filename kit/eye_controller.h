// The scene's face made of three eye objects (normal, happy, angry), one shown at a time.
// Any behaviour reaches it through the static `instacne` (the last one created wins; it reads
// as unset once its scene is gone, so callers test it first).
#pragma once

#include "platform/registry.h"
#include "platform/scheduler.h"

namespace bz {

class EyeController : public Behaviour {
  BZ_BEHAVIOUR(EyeController, Behaviour)
 public:
  ObjRef NormalEyes, HappyEyes, AngryEyes;
  static Ref<EyeController> instacne;

  void BeNormal();
  void BeHappy();
  void BeAngry();
  // Happy (angry) now, normal after `delay` seconds. Overlapping calls each end in normal.
  void MakeHappy(float delay);
  void MakeAngry(float delay);

 protected:
  void awake() override;

 private:
  void show(GameObject* on);
  Task Happy(float delay);
  Task Angry(float delay);
};

}  // namespace bz
