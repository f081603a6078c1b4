// Timed switches: `delay` seconds after each activation of their own object, ActiveSceneObject
// activates `obj` and DeActiveSceneObject deactivates it (their own object when `obj` is unset).
#pragma once

#include "platform/registry.h"

namespace bz {

class ActiveSceneObject : public Behaviour {
  BZ_BEHAVIOUR(ActiveSceneObject, Behaviour)
 public:
  float delay = 0;
  ObjRef obj;

  void DD();

 protected:
  void onEnable() override;
};

class DeActiveSceneObject : public Behaviour {
  BZ_BEHAVIOUR(DeActiveSceneObject, Behaviour)
 public:
  float delay = 0;
  ObjRef obj;

  void DD();

 protected:
  void onEnable() override;
};

}  // namespace bz
