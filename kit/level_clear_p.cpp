/*
 * Closes a level without changing the scene: registered steps reveal the sprite and the particles,
 * then a timed sequence hides the stars, slides the moving part back, turns the music on and
 * deactivates the overlay.
 */
#include "kit/level_clear_p.h"

#include "platform/tween.h"

namespace bz {

BZ_REGISTER(LevelClear_p) {
  c.field("img", &LevelClear_p::img);
  c.field("circle", &LevelClear_p::circle);
  c.field("star", &LevelClear_p::star);
  c.field("animParent", &LevelClear_p::animParent);
  c.field("backPos", &LevelClear_p::backPos);
  c.field("bgsound", &LevelClear_p::bgsound);
  c.op("MaskInter", &LevelClear_p::MaskInter);
  c.op("ActiveParticles", &LevelClear_p::ActiveParticles);
  c.op("PlayCel", &LevelClear_p::PlayCel);
}

void LevelClear_p::MaskInter() {
  if (img) img->maskInteraction = MaskInteraction::None;
}

void LevelClear_p::ActiveParticles() {
  if (circle) circle->setActive(true);
  if (star) star->setActive(true);
}

void LevelClear_p::PlayCel() { startSequence(LoadSelection()); }

Task LevelClear_p::LoadSelection() {
  co_await wait(3);
  if (star) star->setActive(false);
  if (animParent) tweens().moveLocal(animParent.get(), backPos, 0.4f).setEase(Ease::linear);
  // As long as the slide, so the overlay does not vanish halfway through it.
  co_await wait(0.4);
  if (bgsound) bgsound->setEnabled(true);
  // Without a parent, this object itself counts as the overlay and is deactivated.
  GameObject* overlay = obj().parent() ? obj().parent() : gameObject();
  overlay->setActive(false);
}

}  // namespace bz
