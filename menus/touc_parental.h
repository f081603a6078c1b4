// The two-finger gate: a grown-up holds one finger on each of two marked objects (their names
// contain "Bimzel") for one second; the gate then opens the guarded panel and closes itself.
// A touch that lifts or is taken away by the system starts the second again.
#pragma once

#include "platform/registry.h"
#include "platform/sprite.h"

namespace bz {

class ToucParental : public Behaviour {
  BZ_BEHAVIOUR(ToucParental, Behaviour)
 public:
  Sprite touchSprite;   // on a marked object while a finger holds it
  Sprite normalSprite;  // on a marked object when released
  ObjRef panelParents;  // the guarded panel

  static constexpr float kCountdown = 2;
  float _timer = kCountdown;  // opens when it falls below 1
  bool checkfingure1 = false;
  bool checkfingure2 = false;

  static int opened;  // openings in this run (the monkey runs read it)

 protected:
  void onEnable() override;
  void update() override;

 private:
  // What finger 0 or 1 holds: whether it is down on a mark, the mark and its sprite renderer.
  struct Hold {
    bool& held;
    ObjRef& mark;
    Ref<SpriteRenderer>& shown;
  };
  Hold hold(int finger);
  void release(int finger);
  Ref<SpriteRenderer> obj1, obj2;
  ObjRef mark1_, mark2_;  // the marked objects held by finger 0 / 1
};

}  // namespace bz
