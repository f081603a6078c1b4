/*
 * Follows fingers 0 and 1 through their landings and moves and switches on the effect of the tile
 * under them; lifts are not handled.
 */
#include "games/piano/multi_touch.h"

#include "games/piano/piano_touch.h"

namespace bz {

BZ_REGISTER(multiTouch) {
  c.field("TouchTile1", &multiTouch::TouchTile1);
  c.field("TouchTile2", &multiTouch::TouchTile2);
}

namespace {
void multiTouchShow(GameObject* tile) {
  if (tile && tile->childCount() > 0) tile->child(0)->setActive(true);
}
}  // namespace

void multiTouch::DisableTile(GameObject* touchTile, bool isActive) {
  if (touchTile) touchTile->setActive(isActive);
}

void multiTouch::update() {
  Input& in = Input::get();
  if (in.touchCount() == 0) return;
  const std::vector<Touch> touches = in.touches();
  for (const Touch& t : touches) {
    if (!pianoFinger(t) || (t.phase != TouchPhase::Began && t.phase != TouchPhase::Moved)) continue;
    GameObject* hit = pianoHitTest(t).object;
    if (!hit || !hit->compareTag("tile")) continue;
    ObjRef& start = t.fingerId == 0 ? TouchTile1 : TouchTile2;
    if (t.phase == TouchPhase::Began) {
      start = hit;
      multiTouchShow(hit);
    } else if (start.get() != hit) {
      // The slot keeps the landing tile during the slide. A finger going from A to B to C shows B
      // and C, and coming back to A does not show A again.
      multiTouchShow(hit);
    }
  }
}

}  // namespace bz
