/*
 * Keeps a two-state switch that each press flips, setting the music's volume and the button's
 * picture to match.
 */
#include "shell/sound_btn.h"

#include "platform/log.h"

namespace bz {

BZ_REGISTER(soundBtn) {
  c.field("bgSound", &soundBtn::bgSound);
  c.field("offBtn", &soundBtn::offBtn);
  c.field("onbtn", &soundBtn::onbtn);
  c.field("statussound", &soundBtn::statussound);
}

void soundBtn::start() { statussound = 0; }

void soundBtn::onPressed() {
  auto* sr = obj().get<SpriteRenderer>();
  if (statussound == 1) {
    statussound = 0;
    if (bgSound) {
      bgSound->stop();
      bgSound->play();
      bgSound->setVolume(1);
    }
    if (sr) sr->setSpriteName(onbtn.name);
  } else {
    statussound = 1;
    if (bgSound) bgSound->setVolume(0);
    if (sr) sr->setSpriteName(offBtn.name);
  }
  // Without a source the state and picture have still changed; only the sound part was skipped.
  if (!bgSound) log("soundBtn on " + obj().path() + ": no bgSound to switch");
}

}  // namespace bz
