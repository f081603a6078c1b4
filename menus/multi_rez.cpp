#include "menus/multi_rez.h"

#include <cfenv>
#include <cmath>

#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/log.h"

namespace bz {

BZ_REGISTER(MultiRez) {
  c.field("blackLayer", &MultiRez::blackLayer);
  c.field("left_topcorner", &MultiRez::left_topcorner);
  c.field("right_topcorner", &MultiRez::right_topcorner);
  c.field("left_bottomcorner", &MultiRez::left_bottomcorner);
  c.field("right_bottomcorner", &MultiRez::right_bottomcorner);
  c.field("left_top_corner_value", &MultiRez::left_top_corner_value);
  c.field("right_top_corner_value", &MultiRez::right_top_corner_value);
  c.field("left_bottom_corner_value", &MultiRez::left_bottom_corner_value);
  c.field("right_bottom_corner_value", &MultiRez::right_bottom_corner_value);
}

int screenRatioHundredths(int width, int height) {
  if (height <= 0) return 178;
  const float q = float(width) / float(height);
  // nearbyint rounds halves to even in the default rounding mode.
  return int(std::nearbyint(q * 100.0f));
}

float bandOrthographicSize(int r) {
  if (r < 130) return 4.7f;
  if (r < 140) return 4.8f;
  if (r <= 150) return 4.2f;
  if (r <= 160) return 4.0f;
  if (r < 170) return 3.8f;
  if (r < 180) return 3.6f;
  if (r < 190) return 3.5f;
  return 3.6f;
}

Rect centred16by9Viewport(int width, int height) {
  const float q = height > 0 ? float(width) / float(height) : 1.7777778f;
  const float w = 1.0f / (q / 1.7777778f);
  return Rect{(1 - w) / 2, 0, w, 1};
}

void placeAtViewport(Camera& cam, const ObjRef& anchor, Vec3 value) {
  if (!anchor) return;
  Vec3 p = cam.viewportToWorld({value.x, value.y});
  p.z = cam.obj().position().z + value.z;
  anchor->setPosition(p);
}

void MultiRez::start() { adapt(); }

void MultiRez::adapt(const std::function<void()>& beforeWide) {
  Camera* cam = Camera::main();
  Engine* e = Engine::current();
  if (!cam || !e) {
    log(className() + " on " + obj().path() + ": no main camera; the view is left as it is");
    return;
  }
  const Rect kept = cam->viewport;
  // The bands are for a scene drawn at size 3.6 on 16:9; a scene authored at another size keeps
  // its proportions (the authored size is read once, before any band changed it).
  if (designScale_ <= 0) designScale_ = cam->orthographicSize > 0 ? cam->orthographicSize / kBandDesignSize : 1;
  const int r = screenRatioHundredths(e->screenWidth(), e->screenHeight());
  if (r >= 190 && beforeWide) beforeWide();
  cam->orthographicSize = bandOrthographicSize(r) * designScale_;
  if (r < 130) cam->obj().setPosition({0.65f * designScale_, 0, -10});
  if (r >= 190) {
    if (blackLayer) blackLayer->setActive(true);
    if (auto* own = obj().get<Camera>())
      own->viewport = centred16by9Viewport(e->screenWidth(), e->screenHeight());
    else
      log(className() + " on " + obj().path() + ": no camera of its own for the wide screen's 16:9 view");
  }
  placeAtViewport(*cam, left_topcorner, left_top_corner_value);
  placeAtViewport(*cam, right_topcorner, right_top_corner_value);
  placeAtViewport(*cam, right_bottomcorner, right_bottom_corner_value);
  placeAtViewport(*cam, left_bottomcorner, left_bottom_corner_value);
  cam->viewport = kept;
}

}  // namespace bz
