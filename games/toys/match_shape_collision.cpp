/*
 * Drop handling for outlines that take matching pieces. A trigger contact either refuses the held
 * piece or counts it in the shared val, snaps it onto the outline and starts NextTurn, which
 * shrinks and hides it. Outlines register in moveCheck when they start, so the put-away that finds
 * three pieces counted and no outline busy asks ToyData for the next deal.
 */
#include "games/toys/match_shape_collision.h"

#include <algorithm>

#include "games/toys/toy_collision.h"
#include "games/toys/toy_data.h"
#include "kit/draging.h"
#include "kit/eyes_sprite_controler.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/random.h"
#include "platform/tween.h"
#include "shell/sound_manager.h"

namespace bz {

int MatchShapeCollision::val = 0;
std::vector<Ref<MatchShapeCollision>> MatchShapeCollision::moveCheck;

BZ_REGISTER(MatchShapeCollision) {
  c.field("msg", &MatchShapeCollision::msg);
  c.field("ismoving", &MatchShapeCollision::ismoving);
  c.staticField("val", &MatchShapeCollision::val);
  c.staticField("moveCheck", &MatchShapeCollision::moveCheck);
}

void MatchShapeCollision::start() {
  ismoving = false;
  // Outlines of a visit left before its end read as unset; drop them.
  std::erase_if(moveCheck, [](const Ref<MatchShapeCollision>& t) { return !t; });
  moveCheck.push_back(this);
  val = 0;
}

bool MatchShapeCollision::ChecKIsANimPlaying() {
  return std::any_of(moveCheck.begin(), moveCheck.end(),
                     [](const Ref<MatchShapeCollision>& t) { return t && t->ismoving; });
}

void MatchShapeCollision::onTriggerEnter(Collider2D& other) {
  Draging* d = heldPiece(other);
  if (!d) return;
  if (d->msg != msg) {
    d->refuse(obj().position());
    return;
  }
  GameObject* piece = d->gameObject();
  if (EyesSpriteControler::instance) {
    // The draw is 0 or 1, and instance2 may be unset, hence the null check below.
    EyesSpriteControler* face =
        rng().range(0, 2) == 1 ? EyesSpriteControler::instance.get() : EyesSpriteControler::instance2.get();
    if (face) face->HappyExperssion(1, true);
  }
  SoundManager::play(SoundName::collision);
  ++val;
  d->take();
  piece->setPosition(obj().position());
  ismoving = true;
  tweens().jump(piece, obj().position(), 0.5f, 1, 0.5f);
  startSequence(NextTurn(piece));
}

Task MatchShapeCollision::NextTurn(ObjRef piece) {
  co_await wait(0.5);
  if (piece) tweens().scale(piece.get(), Vec3{0, 0, 0}, 0.3f);
  co_await wait(0.3);
  if (piece) {
    // The same object is dealt again next turn, so no tween may outlive this step.
    tweens().kill(piece.get());
    piece->setActive(false);
    setPieceTakeable(piece.get(), true);
  }
  // Cleared before the check, which would otherwise see this outline as busy. If the third piece
  // is taken 0.4 s after the second, the second's put-away sees val 3 but skips, and the third's
  // starts the turn.
  ismoving = false;
  if (val == kTurnSize && !ChecKIsANimPlaying()) {
    val = 0;
    if (ToyData* data = ToyData::instance.get())
      data->CreatObject();
    else
      log("MatchShapeCollision on " + obj().path() + ": the turn is done but the scene has no ToyData");
  }
}

}  // namespace bz
