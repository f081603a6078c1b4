/*
 * Runs one effect per activation, from the move out of the pool to the return.
 */
#include "kit/click_particles_play.h"

namespace bz {

BZ_REGISTER(ClickParticlesPlay) {
  c.field("playingArea", &ClickParticlesPlay::playingArea);
  c.field("IntialArea", &ClickParticlesPlay::IntialArea);
  c.field("activeTime", &ClickParticlesPlay::activeTime);
  c.field("partSys", &ClickParticlesPlay::partSys);
}

void ClickParticlesPlay::awake() { partSys = obj().get<ParticleSystem>(); }

void ClickParticlesPlay::onEnable() {
  if (playingArea) obj().setParent(playingArea.get(), true);
  if (partSys) partSys->play();
  // Ends a wait left from an earlier activation, which would otherwise send this run back to the
  // pool too early.
  stopSequences();
  startSequence(playOnce());
}

Task ClickParticlesPlay::playOnce() {
  co_await wait(activeTime);
  if (IntialArea) obj().setParent(IntialArea.get(), true);
  obj().setActive(false);
}

}  // namespace bz
