// A one-shot effect kept in a pool. The effects are the inactive children of the pool
// (IntialArea); a caller picks one, places it and activates it. Activated, the effect moves under
// playingArea (keeping its world position), plays its particle system, and activeTime seconds
// later goes back into the pool and deactivates itself. So the pool's children are always the
// idle effects, and an empty pool means every effect is playing.
#pragma once

#include "platform/particles.h"
#include "platform/registry.h"
#include "platform/scheduler.h"

namespace bz {

class ClickParticlesPlay : public Behaviour {
  BZ_BEHAVIOUR(ClickParticlesPlay, Behaviour)
 public:
  ObjRef playingArea;  // where a playing effect is parented
  ObjRef IntialArea;   // the pool
  float activeTime = 2;
  Ref<ParticleSystem> partSys;

 protected:
  void awake() override;
  void onEnable() override;

 private:
  Task playOnce();
};

}  // namespace bz
