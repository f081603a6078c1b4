// The UI: canvases drawn over the world, rectangles anchored to their parents, images and text labels.
//
// A Canvas on a root object (or on any object with no Canvas above it) draws its subtree over the
// cameras' pictures, in child order (later siblings on top), canvases in increasing sortingOrder.
// Layout works in canvas units: the canvas is the screen divided by its scale factor (CanvasScaler,
// else 1), origin at its lower left, y up. Each object below it is placed by its RectTransform
// within its parent's rectangle; an object without one fills its parent's rectangle. On top of the
// anchored placement an object's own transform applies: its local position (x, y, in canvas units)
// moves it, and its local rotation and scale turn and scale it and its children about its pivot.
// Images and labels of inactive objects, disabled components and objects not under a canvas are
// not drawn.
#pragma once

#include <string>

#include "platform/graphic_props.h"
#include "platform/registry.h"
#include "platform/sprite.h"
#include "platform/text.h"

namespace bz {

class Engine;

enum class CanvasRenderMode { ScreenSpaceOverlay, ScreenSpaceCamera };

}  // namespace bz

BZ_ENUM_NAMES(bz::CanvasRenderMode, "ScreenSpaceOverlay", "ScreenSpaceCamera")

namespace bz {

class Canvas : public Behaviour {
  BZ_BEHAVIOUR(Canvas, Behaviour)
 public:
  // ScreenSpaceOverlay covers the whole screen; ScreenSpaceCamera covers the main camera's viewport
  // (so it follows a letterboxed 16:9 view).
  CanvasRenderMode renderMode = CanvasRenderMode::ScreenSpaceOverlay;
  int sortingOrder = 0;  // canvases draw in increasing order, then in creation order

  // The screen rectangle the canvas covers (pixels, top-left origin) and its pixels per canvas unit.
  Rect screenRect(const Engine& engine) const;
  float scaleFactor(const Engine& engine) const;

 protected:
  void awake() override;
};

// Scales the canvas on its object with the screen, as "scale with screen size" does: the scale
// factor is the screen's width and height ratios to the reference resolution, mixed geometrically
// by matchWidthOrHeight (0: follow the width, 1: follow the height).
class CanvasScaler : public Behaviour {
  BZ_BEHAVIOUR(CanvasScaler, Behaviour)
 public:
  Vec2 referenceResolution{1920, 1080};
  float matchWidthOrHeight = 0;  // 0..1

  float scaleFor(float screenW, float screenH) const;
};

// A 2D affine map: p' = (a*x + c*y + tx, b*x + d*y + ty).
struct Affine2 {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  Affine2 operator*(const Affine2& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
            b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
  }
};

// Where a UI object sits: `toScreen` maps its local canvas units (origin at its pivot, y up) to
// screen pixels; `rect` is its rectangle in those units (x, y: lower-left corner).
struct UiPlacement {
  Affine2 toScreen;
  Rect rect;
  float canvasScale = 1;  // screen pixels per canvas unit
};

class RectTransform : public Behaviour, public AnchoredProperty {
  BZ_BEHAVIOUR(RectTransform, Behaviour)
 public:
  Vec2 anchorMin{0.5f, 0.5f};  // in 0..1 of the parent's rectangle
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};    // in 0..1 of its own rectangle
  Vec2 anchoredPos;          // "anchoredPosition": pivot from the anchors' reference point
  Vec2 sizeDelta{100, 100};  // size minus the anchors' span

  Vec2 anchoredPosition() const override { return anchoredPos; }
  void setAnchoredPosition(Vec2 p) override { anchoredPos = p; }

  // Its rectangle in canvas units relative to its pivot (x, y: lower-left), as laid out now.
  Rect rect() const;
};

// The placement of a UI object now (its canvas found above it). False when it is under no canvas;
// `out` then holds its own rectangle at the screen's lower left.
bool uiPlacement(const GameObject& o, UiPlacement& out);
// The placement of `child` inside a parent placed at `parent`.
UiPlacement uiChildPlacement(const UiPlacement& parent, const GameObject& child);
// The placement of a canvas's own object (its whole area).
UiPlacement uiCanvasPlacement(const Canvas& canvas, const Engine& engine);

// An image: its sprite stretched over its rectangle (or a plain rectangle of its colour when it has
// no sprite), tinted by its colour. A VideoPlayer on the same object shows its frames instead.
class UiImage : public Behaviour, public ColorProperty, public SpriteProperty {
  BZ_BEHAVIOUR(UiImage, Behaviour)
 public:
  Sprite sprite;
  Color tint;                   // "color" in scene files
  bool preserveAspect = false;  // fit the sprite inside the rectangle, keeping its proportions
  bool raycastTarget = true;    // kept for scene data; nothing hit-tests UI yet

  Color color() const override { return tint; }
  void setColor(Color c) override { tint = c; }
  std::string spriteName() const override { return sprite.name; }
  void setSpriteName(const std::string& name) override;
  // Sizes the rectangle to the sprite's own size (100 canvas units per world unit of the sprite).
  void SetNativeSize();

  bool showsVideo() const { return showsVideo_; }
  void setShowsVideo(bool on) { showsVideo_ = on; }

 private:
  bool showsVideo_ = false;
};

// A text label laid out in its rectangle. Drawn white by the text engine and tinted by its colour,
// so colour and alpha changes cost no new picture; the picture is made again only when the text,
// the style or the rectangle's size in pixels changes, at the size it shows on the screen.
class TextLabel : public Behaviour, public ColorProperty {
  BZ_BEHAVIOUR(TextLabel, Behaviour)
 public:
  std::string text;
  std::string font = "latin";  // "latin", "arabic", "latin-bold", "arabic-bold"
  float fontSize = 40;         // canvas units (pixels at scale 1)
  Color tint;                  // "color" in scene files
  int alignment = 0;           // 0 upper left .. 8 lower right, row by row
  bool wrap = true;            // "wrapping": break lines at the rectangle's width
  float lineSpacing = 1;       // multiplies the font's own line distance (1.2 em)
  // Bidirectional ordering and Arabic joining. On by default; the ArabicShaper turns it off while it
  // is disabled, so a label with a disabled shaper shows its text drawn letter by letter.
  bool shaping = true;

  Color color() const override { return tint; }
  void setColor(Color c) override { tint = c; }

  TextStyle style(float pixelsPerUnit) const;

  // The label's picture for a rectangle of `rect` canvas units shown at `pixelsPerUnit`: made anew
  // only when something it depends on changed (`serial` changes then). `placed` is where the
  // picture goes, in the same units as `rect`.
  struct Raster {
    const TextImage* image = nullptr;
    uint64_t serial = 0;
    Rect placed;
  };
  Raster raster(TextEngine& engine, float pixelsPerUnit, Rect rect);

 private:
  struct Key {
    std::string text, font;
    float pixelSize = 0, lineSpacing = 0;
    int alignment = 0, boxW = 0, boxH = 0;
    bool shaping = false, wrap = false;
    bool operator==(const Key&) const = default;
  };
  Key key_;
  TextImage image_;
  uint64_t serial_ = 0;
};

// The Arabic text-shaping component of a label (a TextLabel on the same object). It holds the logical
// text to show; apply() writes it into the label broken into lines that fit the label's rectangle
// (joined by "\n") and turns the label's shaping on; the text engine does the right-to-left order
// and the joined letter forms. While enabled, after an apply(), it applies again whenever the
// label's rectangle, font or size changes. Disabling it turns the label's shaping off.
class ArabicShaper : public Behaviour {
  BZ_BEHAVIOUR(ArabicShaper, Behaviour)
 public:
  std::string text;            // the logical text (as typed, first letter first)
  bool applyOnEnable = false;  // apply() each time it is enabled (for labels authored in Arabic)

  void setText(const std::string& t) { text = t; }
  void apply();
  void Apply() { apply(); }

  // The logical text broken into lines that fit `width` canvas units at the label's style.
  static std::string breakLines(TextEngine& engine, const std::string& text, const TextStyle& style,
                                float width);

 protected:
  void onEnable() override;
  void onDisable() override;
  void update() override;

 private:
  bool applied_ = false;
  float lastWidth_ = -1, lastSize_ = -1;
  std::string lastFont_, lastText_;
};

}  // namespace bz
