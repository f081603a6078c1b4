/*
 * Answers a press with animation, object, sound and marker in turn, skipping a part whose piece is
 * absent; a release takes back only the marker.
 */
#include "games/piano/play_sound_paino.h"

#include "platform/log.h"

namespace bz {

BZ_REGISTER(PlaySound_Paino) {
  c.field("clip", &PlaySound_Paino::clip);
  c.field("obj", &PlaySound_Paino::obj);
  c.field("AnimPlay", &PlaySound_Paino::AnimPlay);
  c.field("animName", &PlaySound_Paino::animName);
}

void PlaySound_Paino::onPressed() {
  // Compares against the state now current on layer 0, so pressing again while the animation is in
  // that state does not restart it.
  if (AnimPlay && AnimPlay->currentStateName(0) != animName) AnimPlay->play(animName);
  if (obj) obj->setActive(true);
  if (auto* src = gameObject()->get<AudioSource>()) {
    if (!src->isPlaying()) {
      src->clip = clip;
      src->play();
    }
  } else {
    log("PlaySound_Paino on " + gameObject()->path() + ": no AudioSource for its clip");
  }
  if (gameObject()->childCount() > 0) gameObject()->child(0)->setActive(true);
}

void PlaySound_Paino::onReleased() {
  if (gameObject()->childCount() > 0) gameObject()->child(0)->setActive(false);
}

}  // namespace bz
