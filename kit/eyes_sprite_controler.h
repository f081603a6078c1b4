// A face drawn as an eye sprite and a mouth sprite (and maybe a tongue) that turns sad or
// happy. A scene may hold two: the first character's face publishes itself in `instance`, the
// second's (ischar2) in `instance2`, on their first frame.
//
// MakeSad / MakeHappy are timed sequences of the face: start them on it,
//   face->startSequence(face->MakeSad(0.5f, true));
// or call SadExperssion / HappyExperssion, which do the same.
#pragma once

#include "platform/registry.h"
#include "platform/scheduler.h"
#include "platform/sprite.h"

namespace bz {

class EyesSpriteControler : public Behaviour {
  BZ_BEHAVIOUR(EyesSpriteControler, Behaviour)
 public:
  Sprite sad, happy, normal;  // eyes
  Ref<SpriteRenderer> Eyes;
  Sprite Lipsad, Liphappy, Lipnormal;  // mouth
  Ref<SpriteRenderer> Lip;
  bool ischar2 = false;
  Ref<SpriteRenderer> tounge;  // optional: hidden while an expression is held
  static Ref<EyesSpriteControler> instance;
  static Ref<EyesSpriteControler> instance2;

  // Sad (happy) now; with isNormal, normal again after `delay` seconds, else it stays.
  Task MakeSad(float delay, bool isNormal);
  Task MakeHappy(float delay, bool isNormal);
  void SadExperssion(float delay, bool isNormal);
  void HappyExperssion(float delay, bool isNormal);

 protected:
  void start() override;

 private:
  // Shows eyes and lip; with isNormal, the normal face again after `delay` seconds.
  Task hold(const Sprite& eyes, const Sprite& lip, float delay, bool isNormal);
  void show(const Sprite& eyes, const Sprite& lip);
  void showTongue(bool on);
};

}  // namespace bz
