/*
 * Schedules its own DD by name on the first frame; DD looks up the audio source only when it runs.
 */
#include "shell/sound_play_with_delay.h"

#include "platform/audio_source.h"
#include "platform/log.h"

namespace bz {

BZ_REGISTER(SoundPlayWithDelay) {
  c.field("delay", &SoundPlayWithDelay::delay);
  // Registered under the same name that start() hands to invoke().
  c.op("DD", &SoundPlayWithDelay::DD);
}

void SoundPlayWithDelay::start() { invoke("DD", delay); }

void SoundPlayWithDelay::DD() {
  if (auto* src = obj().get<AudioSource>())
    src->play();
  else
    log("SoundPlayWithDelay on " + obj().path() + ": no AudioSource on its object");
}

}  // namespace bz
