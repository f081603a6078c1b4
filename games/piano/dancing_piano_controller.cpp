/*
 * Turns the touches of fingers 0 and 1 into began, moved and ended calls, which work on that
 * finger's own tile slot and flag. The flag is raised only by landing on a tile, and without it
 * later moves of that finger are ignored. A lift that finds both flags down sets `sound`, and from
 * the next update the music's volume sinks until it stops. A new landing of finger 0, or a start
 * of music that is not playing, cancels the fade.
 */
#include "games/piano/dancing_piano_controller.h"

#include "games/piano/piano_touch.h"
#include "games/piano/touch_controller.h"
#include "kit/move_tween_helper.h"
#include "platform/tween.h"

namespace bz {

// One flag for all instances: a controller that updates while it is set fades its own music.
bool DancingPianoController::sound = false;

BZ_REGISTER(DancingPianoController) {
  c.field("anim", &DancingPianoController::anim);
  c.field("anim2", &DancingPianoController::anim2);
  c.field("bgMove", &DancingPianoController::bgMove);
  c.field("soundeffect", &DancingPianoController::soundeffect);
  c.field("clip", &DancingPianoController::clip);
  c.field("clickParticle", &DancingPianoController::clickParticle);
  c.field("val", &DancingPianoController::val);
  c.field("currentTile", &DancingPianoController::currentTile);
  c.field("currentTile1", &DancingPianoController::currentTile1);
  c.field("isClicked1", &DancingPianoController::isClicked1);
  c.field("isClicked2", &DancingPianoController::isClicked2);
  c.staticField("sound", &DancingPianoController::sound);
}

namespace {
void dancingEffect(const ObjRef& tile, bool on) {
  if (tile && tile->childCount() > 0) tile->child(0)->setActive(on);
}
}  // namespace

AudioSource* DancingPianoController::music() const {
  return soundeffect ? soundeffect->get<AudioSource>() : nullptr;
}

void DancingPianoController::PlayParticles(Vec3 temp) { pianoPlayParticles(clickParticle.get(), temp, val); }

void DancingPianoController::dance() {
  if (anim) anim->setInteger("anim", 0);
  if (anim2) {
    anim2->setEnabled(true);
    anim2->speed = 1;
  }
}

// Both fingers share the dancer and the music, but only finger 0 drives the background. A miss
// returns before the flag is set, so that finger stays out of play until it lands again.
void DancingPianoController::began(int finger, GameObject* hit, Vec3 at) {
  if (!hit || !hit->compareTag("tile")) return;
  ObjRef& tile = finger == 0 ? currentTile : currentTile1;
  tile = hit;
  dancingEffect(tile, true);
  PlayParticles(at);
  if (anim) anim->setInteger("anim", 0);
  if (finger == 0 && bgMove) {
    if (auto* mover = bgMove->get<MoveTweenHelper_paino>()) mover->setEnabled(true);
    // Undoes the pause that ended() puts on the background's tweens when finger 0 lifts.
    tweens().resume(bgMove.get());
  }
  if (anim2) {
    anim2->setEnabled(true);
    anim2->speed = 1;
  }
  (finger == 0 ? isClicked1 : isClicked2) = true;
  if (anim) anim->speed = 1;
  AudioSource* src = music();
  if (finger == 0) {
    sound = false;
    // Needed when finger 0 lands in the middle of a fade: the music still plays, so the block
    // below is skipped, and a volume that had sunk to 0.4 would stay there.
    if (src) src->setVolume(1);
  }
  if (src && !src->isPlaying()) {
    // A fresh start is never part of a fade: finger 1 alone after a finished fade would
    // otherwise start the music at volume 0.
    sound = false;
    src->setVolume(1);
    src->clip = clip;
    src->play();
  }
}

void DancingPianoController::moved(int finger, GameObject* hit, Vec3 at) {
  ObjRef& tile = finger == 0 ? currentTile : currentTile1;
  // A tag that merely contains "tile" is enough here, while began() compares the whole tag. The
  // last test keeps a finger moving within one tile from setting off particles again and again.
  if (!hit || hit->tag().find("tile") == std::string::npos || tile.get() == hit) return;
  // Must come before the slot is overwritten, or the tile just left would keep its effect on.
  dancingEffect(tile, false);
  PlayParticles(at);
  dance();
  if (anim) anim->speed = 1;
  tile = hit;
  dancingEffect(tile, true);
}

void DancingPianoController::ended(int finger) {
  ObjRef& tile = finger == 0 ? currentTile : currentTile1;
  if (tile && tile->childCount() > 0) {
    dancingEffect(tile, false);
    tile = nullptr;
  }
  (finger == 0 ? isClicked1 : isClicked2) = false;
  if (finger == 0 && bgMove) tweens().pause(bgMove.get());
}

void DancingPianoController::update() {
  // The fade runs ahead of the touch check, since it has to go on when no finger is down and the
  // return below would stall it.
  if (sound) {
    if (AudioSource* src = music()) {
      // At 60 frames a second a step is about 0.008, so 120 frames take the volume from 1 to 0.
      src->setVolume(src->volume - 0.5f * float(Engine::current()->deltaTime()));
      if (src->volume <= 0) {
        src->stop();
        sound = false;
      }
    } else {
      sound = false;
    }
  }
  Input& in = Input::get();
  if (in.touchCount() == 0) return;
  const std::vector<Touch> touches = in.touches();
  for (const Touch& t : touches) {
    const bool lifted = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Cancelled;
    if (pianoFinger(t)) {
      const bool playing = t.fingerId == 0 ? isClicked1 : isClicked2;
      if (t.phase == TouchPhase::Began) {
        PianoHit h = pianoHitTest(t);
        began(t.fingerId, h.object, h.point);
      } else if (t.phase == TouchPhase::Moved && playing) {
        PianoHit h = pianoHitTest(t);
        moved(t.fingerId, h.object, h.point);
      } else if (lifted && playing) {
        ended(t.fingerId);
      }
    }
    // Tested after ended() has dropped this finger's flag. With two fingers on tiles, the first
    // lift still finds the other flag set and the dance goes on; the second one brings the rest
    // pose and the fade.
    if (lifted && !isClicked1 && !isClicked2) {
      if (anim) anim->setInteger("anim", 1);
      sound = true;
      if (anim2) anim2->speed = 0;
    }
  }
}

}  // namespace bz
