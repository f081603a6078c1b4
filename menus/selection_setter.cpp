/*
 * Keeps the anchor positions in statics, which outlive the scene, while the authored positions and
 * the last seen screen size belong to each instance. start leaves the anchors alone, reuses the
 * kept positions, recomputes them, or schedules the first placement; update repeats the choice
 * when the screen size changes. New positions go through placeFrom, which stores them before
 * placeKept applies them.
 */
#include "menus/selection_setter.h"

#include <cmath>

#include "platform/camera.h"
#include "platform/engine.h"

namespace bz {

bool SelectionSetter::isback = false;
Vec3 SelectionSetter::pos1, SelectionSetter::pos2, SelectionSetter::pos3;
int SelectionSetter::placedW_ = 0, SelectionSetter::placedH_ = 0;

BZ_REGISTER(SelectionSetter) {
  c.field("top", &SelectionSetter::top);
  c.field("bottom", &SelectionSetter::bottom);
  c.field("middle", &SelectionSetter::middle);
  c.staticField("isback", &SelectionSetter::isback);
  c.staticField("pos1", &SelectionSetter::pos1);
  c.staticField("pos2", &SelectionSetter::pos2);
  c.staticField("pos3", &SelectionSetter::pos3);
  c.op("dd", &SelectionSetter::dd);
}

double SelectionSetter::screenRatio(int width, int height) {
  if (height <= 0) return 0;
  const float q = float(width) / float(height);
  // float x 100 is exact in double, so only a true tie goes to the even neighbour.
  return std::nearbyint(double(q) * 100.0) / 100.0;
}

void SelectionSetter::start() {
  Engine* e = Engine::current();
  seenW_ = e->screenWidth();
  seenH_ = e->screenHeight();
  // This order fixes the indexes of authored_: 0 top, 1 bottom, 2 middle. putBack and the centre
  // rows taken from authored_[2] depend on it.
  const ObjRef* anchors[3] = {&top, &bottom, &middle};
  for (int i = 0; i < 3; ++i)
    if (*anchors[i]) authored_[i] = (*anchors[i])->position();
  if (screenRatio(seenW_, seenH_) >= 1.7) return;
  if (isback) {
    // Kept from an earlier visit; a window that changed its shape since needs them anew.
    if (placedW_ == seenW_ && placedH_ == seenH_)
      placeKept();
    else if (Camera* cam = Camera::main())
      placeFrom(*cam, middle ? authored_[2].y : cam->obj().position().y);
    return;
  }
  isback = true;
  invoke("dd", 0.2);
}

void SelectionSetter::update() {
  Engine* e = Engine::current();
  if (e->screenWidth() == seenW_ && e->screenHeight() == seenH_) return;
  seenW_ = e->screenWidth();
  seenH_ = e->screenHeight();
  if (screenRatio(seenW_, seenH_) >= 1.7) {
    putBack();
  } else if (Camera* cam = Camera::main()) {
    // The camera may be over the games view by now: the anchors stay on the home view's rows.
    isback = true;
    placeFrom(*cam, middle ? authored_[2].y : cam->obj().position().y);
  }
}

void SelectionSetter::placeKept() {
  if (top) top->setPosition(pos1);
  if (bottom) bottom->setPosition(pos2);
  if (middle) middle->setPosition(pos3);
}

void SelectionSetter::putBack() {
  if (top) top->setPosition(authored_[0]);
  if (bottom) bottom->setPosition(authored_[1]);
  if (middle) middle->setPosition(authored_[2]);
}

void SelectionSetter::dd() {
  if (Camera* cam = Camera::main()) placeFrom(*cam, cam->obj().position().y);
}

void SelectionSetter::placeFrom(const Camera& cam, float centreY) {
  // A plane 10 units in front of the camera along z: a camera at z = -10 puts the anchors at z =
  // 0.
  const float depth = cam.obj().position().z + 10;
  // Moves the result from the camera's row to centreY. With the camera at y = -9.6 and centreY =
  // 0, dy is 9.6, so the middle anchor lands at 0.
  const float dy = centreY - cam.obj().position().y;
  auto at = [&](Vec2 v) {
    Vec3 p = cam.viewportToWorld(v);
    return Vec3{p.x, p.y + dy, depth};
  };
  pos1 = at({0, 0.95f});
  pos2 = at({0, 0.05f});
  pos3 = at({0, 0.5f});
  if (Engine* e = Engine::current()) {
    placedW_ = e->screenWidth();
    placedH_ = e->screenHeight();
  }
  placeKept();
}

}  // namespace bz
