/*
 * Picks the main camera and converts points between screen pixels, viewport fractions and world
 * units. The pixel conversions rest on pixelRect() and pixelsPerUnit(), and they flip y because
 * the screen counts down while the world counts up. The object's position is the centre of the
 * view; its rotation and scale play no part.
 */
#include "platform/camera.h"

#include "platform/engine.h"

namespace bz {

BZ_REGISTER(Camera) {
  c.field("orthographicSize", &Camera::orthographicSize);
  c.field("viewport", &Camera::viewport);
  c.field("background", &Camera::background);
  c.field("depth", &Camera::depth);
}

// Searches depth first in the order of Engine::roots(). A tagged camera ends the walk at once,
// while the first untagged one is kept as the fallback. An inactive or destroyed object hides its
// whole subtree.
Camera* Camera::main() {
  Engine* e = Engine::current();
  if (!e) return nullptr;
  Camera* first = nullptr;
  std::function<Camera*(GameObject*)> walk = [&](GameObject* o) -> Camera* {
    if (!o->activeInHierarchy() || o->destroyed()) return nullptr;
    for (auto& b : o->behaviours()) {
      if (!b->isA(Camera::staticClass()) || !b->enabled()) continue;
      if (o->compareTag("MainCamera")) return static_cast<Camera*>(b.get());
      if (!first) first = static_cast<Camera*>(b.get());
    }
    for (auto& c : o->children())
      if (Camera* m = walk(c.get())) return m;
    return nullptr;
  };
  for (GameObject* r : e->roots())
    if (Camera* m = walk(r)) return m;
  return first;
}

Rect Camera::pixelRect() const {
  Engine* e = Engine::current();
  return e ? pixelRect(float(e->screenWidth()), float(e->screenHeight())) : pixelRect(1920, 1080);
}

// A viewport of {0, 0.5, 1, 0.5} on 1920x1080 gives y = (1 - 0.5 - 0.5) * 1080 = 0 and height 540,
// the top half.
Rect Camera::pixelRect(float sw, float sh) const {
  // viewport origin is bottom-left; pixel rect origin top-left
  return {viewport.x * sw, (1 - viewport.y - viewport.h) * sh, viewport.w * sw, viewport.h * sh};
}

float Camera::aspect() const {
  Rect r = pixelRect();
  return r.h > 0 ? r.w / r.h : 1;
}

// A full 1080 pixel view with size 5.4 gives 1080 / 10.8 = 100 pixels per unit.
float Camera::pixelsPerUnit() const {
  Rect r = pixelRect();
  return orthographicSize > 0 ? r.h / (2 * orthographicSize) : 1;
}

// At 100 pixels per unit, a full 1920x1080 view and the camera at the origin, pixel (1060, 440)
// becomes world (1, 1). worldToScreen() is the inverse.
Vec3 Camera::screenToWorld(Vec2 s) const {
  Rect r = pixelRect();
  float ppu = pixelsPerUnit();
  Vec3 c = obj().position();
  return {c.x + (s.x - (r.x + r.w / 2)) / ppu, c.y - (s.y - (r.y + r.h / 2)) / ppu, 0};
}

Vec2 Camera::worldToScreen(Vec3 w) const {
  Rect r = pixelRect();
  float ppu = pixelsPerUnit();
  Vec3 c = obj().position();
  return {r.x + r.w / 2 + (w.x - c.x) * ppu, r.y + r.h / 2 - (w.y - c.y) * ppu};
}

Vec3 Camera::viewportToWorld(Vec2 v) const {
  float h = orthographicSize * 2, w = h * aspect();
  Vec3 c = obj().position();
  return {c.x + (v.x - 0.5f) * w, c.y + (v.y - 0.5f) * h, 0};
}

}  // namespace bz
