// The camera: an orthographic view of the world, and the screen it shows on.
//
// The main camera is the first enabled Camera on an active object tagged "MainCamera" (else
// the first enabled Camera). Screen pixels have their origin at the top left, y down; the
// viewport is a rectangle in 0..1 of the screen with its origin at the bottom left.
#pragma once

#include "platform/registry.h"

namespace bz {

class Camera : public Behaviour {
  BZ_BEHAVIOUR(Camera, Behaviour)
 public:
  float orthographicSize = 5.4f;  // half the view's height in world units
  Rect viewport{0, 0, 1, 1};      // normalized viewport rectangle
  Color background{0.53f, 0.81f, 0.98f, 1};
  int depth = 0;  // cameras draw in increasing depth

  static Camera* main();

  // Pixel rectangle of the viewport on the current screen (top-left origin).
  Rect pixelRect() const;
  // The same on a screen of the given size in pixels.
  Rect pixelRect(float screenW, float screenH) const;
  float aspect() const;  // viewport width / height in pixels
  Vec3 screenToWorld(Vec2 screen) const;
  Vec2 worldToScreen(Vec3 world) const;
  Vec3 viewportToWorld(Vec2 viewport) const;
  float pixelsPerUnit() const;
};

}  // namespace bz
