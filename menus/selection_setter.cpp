#include "menus/selection_setter.h"

#include <cmath>

#include "platform/camera.h"
#include "platform/engine.h"

namespace bz {

bool SelectionSetter::isback = false;
Vec3 SelectionSetter::pos1, SelectionSetter::pos2, SelectionSetter::pos3;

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
  if (screenRatio(e->screenWidth(), e->screenHeight()) >= 1.7) return;
  if (isback) {
    if (top) top->setPosition(pos1);
    if (bottom) bottom->setPosition(pos2);
    if (middle) middle->setPosition(pos3);
    return;
  }
  isback = true;
  invoke("dd", 0.2);
}

void SelectionSetter::dd() {
  Camera* cam = Camera::main();
  if (!cam) return;
  const float depth = cam->obj().position().z + 10;
  auto at = [&](Vec2 v) {
    Vec3 p = cam->viewportToWorld(v);
    return Vec3{p.x, p.y, depth};
  };
  pos1 = at({0, 0.95f});
  pos2 = at({0, 0.05f});
  pos3 = at({0, 0.5f});
  if (top) top->setPosition(pos1);
  if (bottom) bottom->setPosition(pos2);
  if (middle) middle->setPosition(pos3);
}

}  // namespace bz
