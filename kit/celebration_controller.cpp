/*
 * Both behaviours silence the scene in start() and leave the timed part to cue(), which runs as a
 * sequence so that start() does not wait. They differ in where the sound comes from: SoundManager
 * in one, an audio source on the object itself in the other.
 */
#include "kit/celebration_controller.h"

#include "shell/sound_manager.h"

namespace bz {

BZ_REGISTER(CelebrationController) {
  c.field("characterAnim", &CelebrationController::characterAnim);
  c.field("objOff", &CelebrationController::objOff);
  c.field("selectionstatic", &CelebrationController::selectionstatic);
  c.field("bgsound", &CelebrationController::bgsound);
  c.field("supportingSound", &CelebrationController::supportingSound);
}

BZ_REGISTER(CelebrationController_p) {
  c.field("characterAnim", &CelebrationController_p::characterAnim);
  c.field("objOff", &CelebrationController_p::objOff);
  c.field("bgsound", &CelebrationController_p::bgsound);
  c.field("supportingSound", &CelebrationController_p::supportingSound);
}

namespace {
// Each reference is tested on its own, so a scene may leave out one and still have the others
// handled.
void silenceForCelebration(const Ref<AudioSource>& a, const Ref<AudioSource>& b, const ObjRef& off) {
  if (a) a->setEnabled(false);
  if (b) b->setEnabled(false);
  if (off) off->setActive(false);
}
}  // namespace

void CelebrationController::start() {
  if (selectionstatic) selectionstatic->setActive(true);
  silenceForCelebration(bgsound, supportingSound, objOff);
  startSequence(cue());
}

Task CelebrationController::cue() {
  co_await wait(0.2);
  SoundManager::play(SoundName::celbartion);
  co_await wait(0.4);
  // Comes 0.2 + 0.4 = 0.6 s into the sequence.
  if (characterAnim) characterAnim->setActive(true);
}

void CelebrationController_p::start() {
  silenceForCelebration(bgsound, supportingSound, objOff);
  startSequence(cue());
}

Task CelebrationController_p::cue() {
  // Without a source here the character still appears, just without a sound.
  if (auto* a = obj().get<AudioSource>()) a->play();
  co_await wait(0.4);
  if (characterAnim) characterAnim->setActive(true);
}

}  // namespace bz
