#include "games/toys/toy_collision.h"

#include <algorithm>

#include "games/toys/toy_data.h"
#include "kit/draging.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/random.h"
#include "platform/sprite.h"
#include "platform/tween.h"
#include "shell/sound_manager.h"

namespace bz {

int ToyCollision::val = 0;
std::vector<Ref<ToyCollision>> ToyCollision::moveCheck;

BZ_REGISTER(ToyCollision) {
  c.field("msg", &ToyCollision::msg);
  c.field("ismoving", &ToyCollision::ismoving);
  c.field("exp1", &ToyCollision::exp1);
  c.field("epx2", &ToyCollision::epx2);
  c.staticField("val", &ToyCollision::val);
  c.staticField("moveCheck", &ToyCollision::moveCheck);
}

namespace {
void toysSetOrder(GameObject* piece, int order) {
  if (piece)
    if (auto* r = piece->get<SpriteRenderer>()) r->sortingOrder = order;
}
}  // namespace

void ToyCollision::start() {
  // Boxes of an earlier visit read as unset; drop them so the list holds this scene's boxes.
  std::erase_if(moveCheck, [](const Ref<ToyCollision>& t) { return !t; });
  moveCheck.push_back(this);
  val = 0;
}

bool ToyCollision::ChecKIsANimPlaying() {
  return std::any_of(moveCheck.begin(), moveCheck.end(),
                     [](const Ref<ToyCollision>& t) { return t && t->ismoving; });
}

void ToyCollision::onTriggerEnter(Collider2D& other) {
  Draging* d = heldPiece(other);
  if (!d) return;
  if (d->msg != msg) {
    d->refuse(obj().position());
    return;
  }
  GameObject* piece = d->gameObject();
  ismoving = true;
  SoundManager::play(SoundName::collision);
  if (GameObject* reaction = rng().range(0, 2) == 1 ? exp1.get() : epx2.get()) reaction->setActive(true);
  ++val;
  d->take();
  tweens().jump(piece, obj().position(), 2.5f, 1, 0.5f);
  startSequence(NextTurn(piece));
}

Task ToyCollision::NextTurn(ObjRef piece) {
  co_await wait(0.25);
  if (piece) {
    tweens().scale(piece.get(), Vec3{0.5f, 0.5f, 0}, 0.25f);
    toysSetOrder(piece.get(), kInBoxOrder);
  }
  co_await wait(0.25);
  if (piece) {
    // The hop ends on this very frame: a tween left running would carry on after the piece is
    // dealt again, and pull it back into the box.
    tweens().kill(piece.get());
    piece->setActive(false);
    setPieceTakeable(piece.get(), true);
    toysSetOrder(piece.get(), kPieceOrder);
  }
  ismoving = false;
  if (val == kTurnSize && !ChecKIsANimPlaying()) {
    val = 0;
    if (ToyData* data = ToyData::instance.get())
      data->CreatObject();
    else
      log("ToyCollision on " + obj().path() + ": the turn is done but the scene has no ToyData");
  }
}

}  // namespace bz
