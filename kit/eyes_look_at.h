// A pupil that looks towards the finger: while the pointer is held it first glides towards an
// offset of at most clampValue from its rest place, then sticks to that offset as the finger
// moves; after the release it glides back (or, with islocal, snaps back to its local rest place).
#pragma once

#include "platform/registry.h"

namespace bz {

class Eyes_LookAt : public Behaviour {
  BZ_BEHAVIOUR(Eyes_LookAt, Behaviour)
 public:
  Vec3 lensOriginalPlace;  // world rest position, recorded when created
  Vec3 localPos;           // local rest position (islocal)
  float clampValue = 0.05f;
  float backToIntialSpeed = 0.01f;    // world units per second
  float moveTowardMouseSpeed = 0.1f;  // world units per second
  bool islocal = false;
  bool GotoDirection = true;
  bool _MouseUp = false;
  Vec3 location;
  Vec3 dir;

 protected:
  void awake() override;
  void onEnable() override;
  void update() override;
};

}  // namespace bz
