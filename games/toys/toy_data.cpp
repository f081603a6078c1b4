/*
 * Deals the turns of a sorting game from three shrinking picture lists. The first frame records
 * where the pieces stand and deals at once; after that the drop targets call CreatObject, which
 * passes each list through deal and then lets a published ThreeRandomMove shuffle its objects.
 * With five pictures per colour, five calls deal and the sixth shows levelClear.
 */
#include "games/toys/toy_data.h"

#include "games/toys/match_shape_collision.h"
#include "games/toys/three_random_move.h"
#include "platform/log.h"
#include "platform/random.h"

namespace bz {

Ref<ToyData> ToyData::instance;

BZ_REGISTER(ToyData) {
  c.field("green", &ToyData::green);
  c.field("red", &ToyData::red);
  c.field("blue", &ToyData::blue);
  c.field("greenDrag", &ToyData::greenDrag);
  c.field("redDrag", &ToyData::redDrag);
  c.field("blueDrag", &ToyData::blueDrag);
  c.field("posGreen", &ToyData::posGreen);
  c.field("posRed", &ToyData::posRed);
  c.field("posBlue", &ToyData::posBlue);
  c.field("val", &ToyData::val);
  c.field("levelClear", &ToyData::levelClear);
  c.staticField("instance", &ToyData::instance);
  c.op("CreatObject", &ToyData::CreatObject);
}

void ToyData::start() {
  instance = this;
  // Places are read before the first deal, which already moves the pieces to them.
  if (redDrag) posRed = redDrag->position();
  if (blueDrag) posBlue = blueDrag->position();
  if (greenDrag) posGreen = greenDrag->position();
  CreatObject();
}

void ToyData::CreatObject() {
  // Only green counts the turns, but a shorter red or blue list must end the level too rather
  // than leave a turn that can never be finished.
  if (green.empty() || red.empty() || blue.empty()) {
    if (!green.empty())
      log("ToyData on " + obj().path() + ": the red or blue pictures ran out before the green ones");
    MatchShapeCollision::moveCheck.clear();
    if (levelClear)
      levelClear->setActive(true);
    else
      log("ToyData on " + obj().path() + ": the pictures are done but levelClear is not set");
    return;
  }
  deal(green, greenDrag, posGreen, "greenDrag");
  deal(red, redDrag, posRed, "redDrag");
  deal(blue, blueDrag, posBlue, "blueDrag");
  // Runs last because deal puts each piece on its own recorded place, which would undo a shuffle.
  if (ThreeRandomMove* dealer = ThreeRandomMove::instance.get()) dealer->RePositon();
}

void ToyData::deal(std::vector<Sprite>& pictures, const ObjRef& piece, Vec3 place, const char* kind) {
  val = rng().range(0, int(pictures.size()));
  if (GameObject* p = piece.get()) {
    if (auto* r = p->get<SpriteRenderer>())
      r->sprite = pictures[size_t(val)];
    else
      log("ToyData on " + obj().path() + ": " + kind + " " + p->path() + " has no SpriteRenderer");
    p->setPosition(place);
    p->setActive(true);
  } else {
    log("ToyData on " + obj().path() + ": " + kind + " is not set");
  }
  // Erased even when the piece is unset, so the three lists shrink in step, and only after the
  // sprite was read, as erasing shifts the indices.
  pictures.erase(pictures.begin() + val);
}

}  // namespace bz
