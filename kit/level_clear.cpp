/*
 * Runs the end of a level in steps that are called by their registered names: sprites are freed
 * from their masks, particles appear, and a timed sequence closes the overlay and loads another
 * scene. The steps share only the scene's references and test each one before use, so a scene may
 * leave some unset.
 */
#include "kit/level_clear.h"

#include "platform/tween.h"
#include "shell/scene_flow.h"
#include "shell/sound_manager.h"

namespace bz {

BZ_REGISTER(LevelClear) {
  c.field("img", &LevelClear::img);
  c.field("img2", &LevelClear::img2);
  c.field("img3", &LevelClear::img3);
  c.field("circle", &LevelClear::circle);
  c.field("star", &LevelClear::star);
  c.field("selection1", &LevelClear::selection1);
  c.field("animParent", &LevelClear::animParent);
  c.field("backPos", &LevelClear::backPos);
  c.op("MaskInter", &LevelClear::MaskInter);
  c.op("MaskInter2", &LevelClear::MaskInter2);
  c.op("ActiveParticles", &LevelClear::ActiveParticles);
  c.op("PlayCel", &LevelClear::PlayCel);
}

void LevelClear::start() { SoundManager::play(SoundName::jmp); }

void LevelClear::MaskInter() {
  if (img) img->maskInteraction = MaskInteraction::None;
}

void LevelClear::MaskInter2() {
  if (img2) img2->maskInteraction = MaskInteraction::None;
  if (img3) img3->maskInteraction = MaskInteraction::None;
}

void LevelClear::ActiveParticles() {
  if (circle) circle->setActive(true);
  if (star) star->setActive(true);
}

void LevelClear::PlayCel() { startSequence(LoadSelection()); }

Task LevelClear::LoadSelection() {
  co_await wait(3);
  if (star) star->setActive(false);
  // The tween runs beside this sequence; the 0.4 s wait that follows matches its length, so the
  // slide can finish before the scene is replaced.
  if (animParent) tweens().moveLocal(animParent.get(), backPos, 0.4f).setEase(Ease::linear);
  co_await wait(0.4);
  loadBySceneSet(selection1 ? "bimzelSelection 1" : "bimzelSelection");
}

}  // namespace bz
