/*
 * Offers sound playback and small display changes as named operations for scene data. Enabling the
 * behaviour can schedule a sound by itself, one-shot or looping. Playing, looping and stopping all
 * use nameToPlay, so changing that field while a loop runs makes StopSound ask for a different
 * sound.
 */
#include "shell/play_sound.h"

#include "platform/log.h"
#include "platform/sprite.h"
#include "shell/sound_manager.h"

namespace bz {

BZ_REGISTER(PlaySound) {
  c.field("nameToPlay", &PlaySound::nameToPlay);
  c.field("loopSound", &PlaySound::loopSound);
  c.field("PlaySoundOnStart", &PlaySound::PlaySoundOnStart);
  c.field("delay", &PlaySound::delay);
  c.field("obj", &PlaySound::obj);
  c.op("SoundOfObject", &PlaySound::SoundOfObject);
  c.op("looper", &PlaySound::looper);
  c.op("StopSound", &PlaySound::StopSound);
  c.op("ActiveObj", &PlaySound::ActiveObj);
  c.op("AnimOff", &PlaySound::AnimOff);
  c.op("Layer", &PlaySound::Layer);
}

void PlaySound::onEnable() {
  // The strings must match the operation names registered above. Being tied to enabling and not to
  // start, the sound is scheduled again when the behaviour is enabled again.
  if (PlaySoundOnStart) invoke(loopSound ? "looper" : "SoundOfObject", delay);
}

void PlaySound::SoundOfObject() { SoundManager::play(nameToPlay); }

void PlaySound::looper() { SoundManager::playLoop(nameToPlay); }

void PlaySound::StopSound() { SoundManager::stop(nameToPlay); }

void PlaySound::ActiveObj() {
  if (obj) obj->setActive(true);
}

void PlaySound::AnimOff() {
  // By name: the animation controller is the only class of its kind, and this keeps the sound
  // helpers free of the animation layer.
  if (Behaviour* anim = gameObject()->getBehaviour("Animator"))
    anim->setEnabled(false);
  else
    log("PlaySound.AnimOff on " + gameObject()->path() + ": no Animator on its object");
}

void PlaySound::Layer() {
  // An unset obj is ignored silently, while an object lacking a SpriteRenderer is logged.
  if (!obj) return;
  if (auto* sr = obj->get<SpriteRenderer>())
    sr->sortingOrder = 1;
  else
    log("PlaySound.Layer: " + obj->path() + " has no SpriteRenderer");
}

}  // namespace bz
