/*
 * Fits the main camera to the screen's ratio and pins the corner anchors to its view. start runs
 * adapt; update compares the screen with the size adapt last recorded and calls the overridable
 * readapt when they differ. adapt turns the screen's size into a ratio, a band and an orthographic
 * size. designScale_ and shiftedX_ outlive a run, so a repeat builds on the authored scale and not
 * on the last result.
 */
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
  c.field("bandSizes", &MultiRez::bandSizes);
}

int screenRatioHundredths(int width, int height) {
  if (height <= 0) return 178;
  const float q = float(width) / float(height);
  // nearbyint rounds halves to even in the default rounding mode.
  return int(std::nearbyint(q * 100.0f));
}

// The limits are uneven: 150 and 160 belong to the band below them, the others to the band above.
// A 1280 x 800 screen gives 160, so band 3 and size 4.0.
int ratioBand(int r) {
  if (r < 130) return 0;
  if (r < 140) return 1;
  if (r <= 150) return 2;
  if (r <= 160) return 3;
  if (r < 170) return 4;
  if (r < 180) return 5;
  if (r < 190) return 6;
  return 7;
}

float bandOrthographicSize(int r) {
  static constexpr float kSizes[kRatioBands] = {4.7f, 4.8f, 4.2f, 4.0f, 3.8f, 3.6f, 3.5f, 3.6f};
  return kSizes[ratioBand(r)];
}

Rect centred16by9Viewport(int width, int height) {
  const float q = height > 0 ? float(width) / float(height) : 1.7777778f;
  // On 2400 x 1080, q is about 2.22, so w is 0.8 and x 0.1. On 4:3, w is about 1.33 and x turns
  // negative.
  const float w = 1.0f / (q / 1.7777778f);
  return Rect{(1 - w) / 2, 0, w, 1};
}

void placeAtViewport(Camera& cam, const ObjRef& anchor, Vec3 value) {
  if (!anchor) return;
  Vec3 p = cam.viewportToWorld({value.x, value.y});
  // Depth counts from the camera's own z: a value.z of 10 with the camera at -10 puts the anchor
  // at 0.
  p.z = cam.obj().position().z + value.z;
  anchor->setPosition(p);
}

void MultiRez::start() { adapt(); }

void MultiRez::update() {
  Engine* e = Engine::current();
  // adaptedW_ stays 0 until adapt has found a camera and an engine, so update does not start the
  // first adaptation itself.
  if (adaptedW_ && e && (e->screenWidth() != adaptedW_ || e->screenHeight() != adaptedH_)) readapt();
}

void MultiRez::adapt(const std::function<void()>& beforeWide) {
  Camera* cam = Camera::main();
  Engine* e = Engine::current();
  if (!cam || !e) {
    log(className() + " on " + obj().path() + ": no main camera; the view is left as it is");
    return;
  }
  // Put back at the end. If this object holds the main camera, the 16:9 viewport set below lasts
  // just long enough to place the anchors.
  const Rect kept = cam->viewport;
  // The bands are for a scene drawn at size 3.6 on 16:9; a scene authored at another size keeps
  // its proportions (the authored size is read once, before any band changed it).
  if (designScale_ <= 0) designScale_ = cam->orthographicSize > 0 ? cam->orthographicSize / kBandDesignSize : 1;
  adaptedW_ = e->screenWidth();
  adaptedH_ = e->screenHeight();
  const int r = screenRatioHundredths(e->screenWidth(), e->screenHeight());
  if (shiftedX_ != 0) {  // an earlier adaptation moved the camera for a narrow screen
    Vec3 p = cam->obj().position();
    cam->obj().setPosition({p.x - shiftedX_, p.y, p.z});
    shiftedX_ = 0;
  }
  if (blackLayer && r < 190) blackLayer->setActive(false);
  if (r >= 190 && beforeWide) beforeWide();
  if (bandSizes.empty()) {
    cam->orthographicSize = bandOrthographicSize(r) * designScale_;
    if (r < 130) {
      const float x0 = cam->obj().position().x;
      cam->obj().setPosition({0.65f * designScale_, 0, -10});
      // Keeps the distance moved, not the target: at scale 1, going from x 0.2 to 0.65 leaves 0.45
      // for the next run to take back.
      shiftedX_ = cam->obj().position().x - x0;
    }
  } else if (bandSizes.size() == size_t(kRatioBands)) {
    cam->orthographicSize = bandSizes[size_t(ratioBand(r))];
  } else {
    log(className() + " on " + obj().path() + ": bandSizes wants " + std::to_string(kRatioBands) +
        " sizes, has " + std::to_string(bandSizes.size()) + "; the camera keeps its size");
  }
  if (r >= 190) {
    if (blackLayer) blackLayer->setActive(true);
    if (auto* own = obj().get<Camera>())
      own->viewport = centred16by9Viewport(e->screenWidth(), e->screenHeight());
    else
      log(className() + " on " + obj().path() + ": no camera of its own for the wide screen's 16:9 view");
  }
  // The anchors come after the size, position and viewport are set, because their world points
  // depend on all three.
  placeAtViewport(*cam, left_topcorner, left_top_corner_value);
  placeAtViewport(*cam, right_topcorner, right_top_corner_value);
  placeAtViewport(*cam, right_bottomcorner, right_bottom_corner_value);
  placeAtViewport(*cam, left_bottomcorner, left_bottom_corner_value);
  cam->viewport = kept;
}

}  // namespace bz
