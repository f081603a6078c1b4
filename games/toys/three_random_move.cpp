#include "games/toys/three_random_move.h"

#include "kit/move_tween_helper.h"
#include "platform/random.h"

namespace bz {

Ref<ThreeRandomMove> ThreeRandomMove::instance;

BZ_REGISTER(ThreeRandomMove) {
  c.field("objMove", &ThreeRandomMove::objMove);
  c.field("pos", &ThreeRandomMove::pos);
  c.field("moveposTween", &ThreeRandomMove::moveposTween);
  c.field("hasIntance", &ThreeRandomMove::hasIntance);
  c.staticField("instance", &ThreeRandomMove::instance);
  c.op("RePositon", &ThreeRandomMove::RePositon);
}

int ThreeRandomMove::reshuffleIndex(int from, int count) { return rng().range(from, count); }

void ThreeRandomMove::awake() {
  if (hasIntance) instance = this;
  RePositon();
}

void ThreeRandomMove::RePositon() {
  if (!recorded_) {
    recorded_ = true;
    pos.clear();
    moveposTween.clear();
    for (const ObjRef& o : objMove) {
      // A missing object keeps its slot so that places and objects still pair up by index.
      pos.push_back(o ? o->position() : Vec3{});
      if (o)
        if (auto* mover = o->get<MoveTweenHelper>()) moveposTween.push_back(mover->EndPoint);
    }
  }
  reshuffle(objMove);
  // Either every object moves or none does; the end points pair with the places by index.
  const bool withMoves = !moveposTween.empty() && moveposTween.size() == pos.size();
  for (size_t i = 0; i < objMove.size() && i < pos.size(); ++i) {
    GameObject* o = objMove[i].get();
    if (!o) continue;
    auto* mover = withMoves ? o->get<MoveTweenHelper>() : nullptr;
    // Off first: switching the move off puts the object back where its last move began.
    if (mover) mover->setEnabled(false);
    o->setPosition(pos[i]);
    if (mover) {
      mover->EndPoint = moveposTween[i];
      mover->setEnabled(true);
    }
  }
}

}  // namespace bz
