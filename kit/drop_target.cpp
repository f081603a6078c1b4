/*
 * Answers a held piece that enters the trigger: a wrong label is refused, a right one is taken and
 * celebrated. The targets of a scene share the count in val, so the last drop may fall on any of
 * them.
 */
#include "kit/drop_target.h"

#include "kit/draging.h"
#include "kit/eye_controller.h"
#include "kit/eyes_sprite_controler.h"
#include "platform/physics.h"
#include "platform/tween.h"
#include "shell/sound_manager.h"

namespace bz {

int DropTarget::val = 0;

BZ_REGISTER(DropTarget) {
  c.field("label", &DropTarget::label);
  c.field("placeOffset", &DropTarget::placeOffset);
  c.field("rightSound", &DropTarget::rightSound);
  c.field("needed", &DropTarget::needed);
  c.field("levelClear", &DropTarget::levelClear);
  c.staticField("val", &DropTarget::val);
  c.op("LevelDone", &DropTarget::LevelDone);
}

void DropTarget::awake() { val = 0; }

void DropTarget::onTriggerEnter(Collider2D& other) {
  Draging* d = heldPiece(other);
  if (!d) return;
  if (d->msg != label) {
    d->refuse(obj().position());
    return;
  }
  GameObject* piece = d->gameObject();
  // Has to precede the jump: a piece still held would have its position rewritten by the drag.
  d->take();
  tweens().jump(piece, obj().position() + placeOffset, 1, 1, 0.4f).setEase(Ease::linear);
  tweens().punchScale(gameObject(), {0.15f, 0.15f, 0}, 0.5f, 6, 0.8f);
  SoundManager::play(rightSound);
  if (auto eyes = EyeController::instacne) eyes->MakeHappy(1.2f);
  if (auto face = EyesSpriteControler::instance) face->HappyExperssion(1.2f, true);
  if (auto face = EyesSpriteControler::instance2) face->HappyExperssion(1.2f, true);
  // Equality makes this fire once: with needed 3 the third piece triggers it and a fourth does
  // not.
  if (++val == needed) invoke("LevelDone", 1);
}

void DropTarget::LevelDone() {
  if (levelClear) levelClear->setActive(true);
}

}  // namespace bz
