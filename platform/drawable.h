// What the renderer draws: every behaviour that implements Drawable hands it sprite quads
// each drawn frame. The renderer sorts all quads by (sorting layer, sorting order, then the
// order they were handed in) and batches them by texture.
#pragma once

#include <cstdint>
#include <string>

#include "platform/math.h"

namespace bz {

enum class MaskInteraction { None, VisibleInsideMask, VisibleOutsideMask };

struct SpriteQuad {
  std::string sprite;       // atlas sprite name
  Vec3 position;            // world position of the sprite's pivot (its centre)
  float rotationDeg = 0;    // world rotation about z
  Vec2 scale{1, 1};         // world scale; the sprite's size comes from the atlas (w/ppu by h/ppu)
  Vec2 size{0, 0};          // when non-zero, the size in world units instead of the atlas size
  Color color;              // tint and alpha
  bool flipX = false, flipY = false;
  int sortingLayer = 0;
  int sortingOrder = 0;
  MaskInteraction mask = MaskInteraction::None;
};

class DrawSink {
 public:
  virtual ~DrawSink() = default;
  virtual void quad(const SpriteQuad& q) = 0;
};

class Drawable {
 public:
  virtual ~Drawable() = default;
  // Called once per drawn frame for enabled drawables of active objects.
  virtual void collectDraws(DrawSink& sink) = 0;
};

}  // namespace bz
