// Sprites in the world: SpriteRenderer draws an atlas sprite at its object's transform, SpriteMask
// cuts the sprites that ask to be cut.
//
// A sprite is centred on its object and drawn w/ppu by h/ppu world units (its atlas entry), times the
// object's world scale; a negative scale mirrors it like flipX / flipY do. The renderer (render.h)
// sorts every quad of a camera by (sortingLayer, sortingOrder, then the creation order of the
// components), so two sprites of equal layer and order keep the order in which they were made.
#pragma once

#include <string>

#include "platform/drawable.h"
#include "platform/graphic_props.h"
#include "platform/registry.h"

namespace bz {

// An atlas sprite by name. Scene files write the name as a string, or null (or "") for none.
// A name the atlas does not have is kept (so print shows what the scene asked for), logged with
// the file, line, object and field, and draws nothing.
struct Sprite {
  std::string name;
  Sprite() = default;
  Sprite(std::string n) : name(std::move(n)) {}
  Sprite(const char* n) : name(n) {}
  bool empty() const { return name.empty(); }
  bool operator==(const Sprite&) const = default;
};

template <>
struct Codec<Sprite> {
  static const char* type() { return "sprite"; }
  static json toJson(const Sprite& s) { return s.empty() ? json(nullptr) : json(s.name); }
  static void fromJson(const json& j, Sprite& s, LoadContext& c);
};

// Sets a component's sprite by name from code or an animation; a name the loaded atlases lack is
// logged once, with the path of the component's object.
void assignSprite(Sprite& sprite, const std::string& name, const GameObject& owner);

// A sorting layer: a number (lower draws first) or one of the names "Background" (-10), "Default"
// (0), "Foreground" (10), "UI" (20).
struct SortingLayer {
  int value = 0;
  SortingLayer() = default;
  constexpr SortingLayer(int v) : value(v) {}
  constexpr operator int() const { return value; }
};

template <>
struct Codec<SortingLayer> {
  static const char* type() { return "int"; }
  static json toJson(SortingLayer l) { return l.value; }
  static void fromJson(const json& j, SortingLayer& l, LoadContext& c);
};

}  // namespace bz

BZ_ENUM_NAMES(bz::MaskInteraction, "None", "VisibleInsideMask", "VisibleOutsideMask")

namespace bz {

class SpriteRenderer : public Behaviour, public Drawable, public ColorProperty, public SpriteProperty {
  BZ_BEHAVIOUR(SpriteRenderer, Behaviour)
 public:
  Sprite sprite;              // atlas sprite; none draws nothing
  Color tint;                 // "color" in scene files: multiplies the sprite's colours and alpha
  bool flipX = false;         // mirrored left-right about its centre
  bool flipY = false;         // mirrored top-bottom
  SortingLayer sortingLayer;  // drawn in increasing layer, then increasing order
  int sortingOrder = 0;
  MaskInteraction maskInteraction = MaskInteraction::None;  // see SpriteMask
  Vec2 size{0, 0};  // non-zero: stretched to this size (world units, before the scale)

  void collectDraws(DrawSink& sink) override;

  Color color() const override { return tint; }
  void setColor(Color c) override { tint = c; }
  std::string spriteName() const override { return sprite.name; }
  void setSpriteName(const std::string& name) override;

  // Set by a VideoPlayer on the same object: the renderer shows its frames instead of the sprite.
  bool showsVideo() const { return showsVideo_; }
  void setShowsVideo(bool on) { showsVideo_ = on; }

 protected:
  void awake() override;

 private:
  bool showsVideo_ = false;
};

// A mask: the shape of its sprite's alpha (above alphaCutoff), placed by its object's transform. It is
// not drawn itself. A sprite with maskInteraction VisibleInsideMask shows only where some enabled mask
// of an active object covers it; VisibleOutsideMask only where none does. Masks cut every sprite that
// asks, whatever its sorting layer, and look the same in every camera and in window and headless runs
// (render.h says how).
class SpriteMask : public Behaviour {
  BZ_BEHAVIOUR(SpriteMask, Behaviour)
 public:
  Sprite sprite;             // the shape
  float alphaCutoff = 0.2f;  // 0..1: mask texels with more alpha than this count as inside
};

}  // namespace bz
