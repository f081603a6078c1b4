/*
 * Plays a note per tile: update() picks the tile slot and the down flag of finger 0 or 1 and
 * passes them by reference to began, moved and ended. Landing on a tile or sliding to another one
 * sets off particles and, through the tile's TilesController, its sound, its highlighter and the
 * character's animation. The last tile name and animation number are shared by both fingers.
 */
#include "games/piano/touch_controller.h"

#include "games/piano/piano_touch.h"
#include "platform/physics.h"
#include "platform/random.h"

namespace bz {

BZ_REGISTER(TilesController) {
  c.field("audioSrc", &TilesController::audioSrc);
  c.field("highlighter", &TilesController::highlighter);
}

BZ_REGISTER(TouchController) {
  c.field("characterAnim", &TouchController::characterAnim);
  c.field("Animparameter", &TouchController::Animparameter);
  c.field("maxAnim", &TouchController::maxAnim);
  c.field("clickParticle", &TouchController::clickParticle);
  c.field("hit1", &TouchController::hit1);
  c.field("hit2", &TouchController::hit2);
  c.field("isClicked1", &TouchController::isClicked1);
  c.field("isClicked2", &TouchController::isClicked2);
  c.field("tilename", &TouchController::tilename);
  c.field("valAnim", &TouchController::valAnim);
  c.field("val", &TouchController::val);
}

void pianoPlayParticles(GameObject* pool, Vec3 at, int& val) {
  if (!pool || pool->childCount() == 0) return;
  // The draw is used as a child index, 0 to 3 for a pool of 4, and goes back to the caller through
  // the reference.
  val = rng().range(0, int(pool->childCount()));
  GameObject* fx = pool->child(size_t(val));
  // Placed before it is activated, so that the effect does not appear at its previous spot first.
  fx->setPosition({at.x, at.y, 0});
  fx->setActive(true);
}

void TouchController::PlayParticles(Vec3 temp) { pianoPlayParticles(clickParticle.get(), temp, val); }

void TouchController::PlayMusic(TilesController* reftile) {
  if (!reftile) return;
  if (reftile->audioSrc) reftile->audioSrc->play();
  if (reftile->highlighter) reftile->highlighter->setActive(true);
  const std::string& name = reftile->gameObject()->name();
  // Playing the same tile again keeps its animation; a different name draws anew, which may give
  // the same number. With maxAnim at 1 or below there is nothing to draw and 0 is used.
  if (name != tilename) valAnim = maxAnim > 1 ? rng().range(0, maxAnim) : 0;
  if (characterAnim) characterAnim->setInteger(Animparameter, valAnim);
  tilename = name;
}

namespace {
void pianoHighlightOff(const ObjRef& tile) {
  if (!tile) return;
  if (auto* t = tile->get<TilesController>(); t && t->highlighter) t->highlighter->setActive(false);
}
}  // namespace

void TouchController::began(ObjRef& slot, bool& flag, GameObject* hit, Vec3 at) {
  // Set before the tile test, so a finger that lands beside the keys counts as down and its moves
  // are followed.
  flag = true;
  if (!hit || !hit->compareTag("tile")) return;
  PlayParticles(at);
  slot = hit;
  if (auto* t = hit->get<TilesController>()) PlayMusic(t);
}

void TouchController::moved(ObjRef& slot, bool flag, GameObject* hit, Vec3 at) {
  // A gap between tiles is ignored: the last tile stays lit until the finger reaches another one
  // or lifts.
  if (!flag || !hit || !hit->compareTag("tile") || slot.get() == hit) return;
  PlayParticles(at);
  // Works on the slot's old tile, so it has to precede the assignment below.
  pianoHighlightOff(slot);
  slot = hit;
  if (auto* t = hit->get<TilesController>()) PlayMusic(t);
}

void TouchController::ended(ObjRef& slot, bool& flag) {
  if (!flag) return;
  pianoHighlightOff(slot);
  flag = false;
}

void TouchController::update() {
  Input& in = Input::get();
  if (in.touchCount() == 0) return;
  // A copy: playing a tile may wake behaviours, but never changes this frame's touches.
  const std::vector<Touch> touches = in.touches();
  for (const Touch& t : touches) {
    if (!pianoFinger(t)) continue;
    const bool first = t.fingerId == 0;
    ObjRef& slot = first ? hit1 : hit2;
    bool& flag = first ? isClicked1 : isClicked2;
    switch (t.phase) {
      case TouchPhase::Began: {
        PianoHit h = pianoHitTest(t);
        began(slot, flag, h.object, h.point);
        break;
      }
      case TouchPhase::Moved:
        // Spares the hit test for a finger that is not down as far as this keyboard knows.
        if (flag) {
          PianoHit h = pianoHitTest(t);
          moved(slot, flag, h.object, h.point);
        }
        break;
      case TouchPhase::Ended:
      case TouchPhase::Cancelled:  // a finger the system took away must not leave its tile lit
        ended(slot, flag);
        break;
      default:
        break;
    }
  }
}

}  // namespace bz
