/*
 * Works out where UI rectangles land on the screen and prepares the text drawn in them. Placement
 * starts from a canvas, whose screen rectangle and scale give a y-up space in canvas units, and is
 * composed parent by parent down to the object asked about; it is recomputed on each query. A text
 * label turns its rectangle and a pixels-per-unit value into an image that it keeps until an input
 * changes. The Arabic shaper builds on both: it takes its pixel width from the placement, writes
 * broken lines into its label, and repeats that when width, size, font or source text change.
 */
#include "platform/ui.h"

#include <algorithm>
#include <cmath>

#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/render.h"

namespace bz {

// --- canvas --------------------------------------------------------------------------

BZ_REGISTER(Canvas) {
  c.field("renderMode", &Canvas::renderMode);
  c.field("sortingOrder", &Canvas::sortingOrder);
}

void Canvas::awake() {
  if (Engine* e = Engine::current()) e->service<Renderer>();
}

Rect Canvas::screenRect(const Engine& engine) const {
  const float sw = float(engine.screenWidth()), sh = float(engine.screenHeight());
  // Without a main camera this mode falls through to the whole screen.
  if (renderMode == CanvasRenderMode::ScreenSpaceCamera)
    if (Camera* cam = Camera::main()) return cam->pixelRect();
  return {0, 0, sw, sh};
}

float Canvas::scaleFactor(const Engine& engine) const {
  auto* scaler = obj().get<CanvasScaler>();
  // With no enabled scaler, one canvas unit is one pixel.
  if (!scaler || !scaler->enabled()) return 1;
  Rect r = screenRect(engine);
  return scaler->scaleFor(r.w, r.h);
}

BZ_REGISTER(CanvasScaler) {
  c.field("referenceResolution", &CanvasScaler::referenceResolution);
  c.field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight);
}

// Blends the width and height ratios in log space, so doubling one and halving the other cancel
// out at 0.5. For a reference of 800x600 on a 1600x600 screen the logs are 1 and 0: match 0 gives
// 2, match 1 gives 1, and 0.5 gives about 1.41. Sizes of zero or less return 1, since they have no
// usable logarithm.
float CanvasScaler::scaleFor(float screenW, float screenH) const {
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screenW <= 0 || screenH <= 0) return 1;
  const float m = std::clamp(matchWidthOrHeight, 0.f, 1.f);
  const float lw = std::log2(screenW / referenceResolution.x),
              lh = std::log2(screenH / referenceResolution.y);
  return std::exp2(lw + (lh - lw) * m);
}

// --- layout --------------------------------------------------------------------------

BZ_REGISTER(RectTransform) {
  c.field("anchorMin", &RectTransform::anchorMin);
  c.field("anchorMax", &RectTransform::anchorMax);
  c.field("pivot", &RectTransform::pivot);
  c.field("anchoredPosition", &RectTransform::anchoredPos);
  c.field("sizeDelta", &RectTransform::sizeDelta);
}

UiPlacement uiCanvasPlacement(const Canvas& canvas, const Engine& engine) {
  const Rect r = canvas.screenRect(engine);
  // The lower bound keeps the divisions by s below finite.
  const float s = std::max(1e-4f, canvas.scaleFactor(engine));
  UiPlacement p;
  // Flips y: canvas units start at the bottom left and go up, screen pixels go down. With scale 2
  // on an 800x600 screen, (0, 0) maps to (0, 600) and (400, 300) to (800, 0).
  p.toScreen = {s, 0, 0, -s, r.x, r.y + r.h};
  p.rect = {0, 0, r.w / s, r.h / s};
  p.canvasScale = s;
  return p;
}

UiPlacement uiChildPlacement(const UiPlacement& parent, const GameObject& child) {
  // These defaults make an object without a RectTransform fill its parent.
  Vec2 aMin{0, 0}, aMax{1, 1}, pivot{0.5f, 0.5f}, pos, delta;
  if (auto* rt = child.get<RectTransform>()) {
    aMin = rt->anchorMin, aMax = rt->anchorMax, pivot = rt->pivot, pos = rt->anchoredPos,
    delta = rt->sizeDelta;
  }
  const Rect& pr = parent.rect;
  const float x0 = pr.x + aMin.x * pr.w, x1 = pr.x + aMax.x * pr.w;
  const float y0 = pr.y + aMin.y * pr.h, y1 = pr.y + aMax.y * pr.h;
  // The size delta is added to the span between the anchors. In a parent 400 wide, anchors 0 and 1
  // with delta -20 give 380; two equal anchors give a span of 0, so the delta is the whole width.
  const Vec2 size{x1 - x0 + delta.x, y1 - y0 + delta.y};
  const Vec3 lp = child.localPosition();
  // The pivot's place in the parent's space; the object's local position is added on top of the
  // anchored one.
  const Vec2 at{x0 + (x1 - x0) * pivot.x + pos.x + lp.x, y0 + (y1 - y0) * pivot.y + pos.y + lp.y};
  const float rad = child.localRotation() * kDegToRad, cs = std::cos(rad), sn = std::sin(rad);
  const Vec3 sc = child.localScale();
  const Affine2 local{cs * sc.x, sn * sc.x, -sn * sc.y, cs * sc.y, at.x, at.y};
  UiPlacement p;
  p.toScreen = parent.toScreen * local;
  // The rectangle is laid out around the pivot at the origin, so the rotation and scale in the
  // matrix turn about the pivot. A width of 100 with pivot 0.5 runs from -50 to 50.
  p.rect = {-size.x * pivot.x, -size.y * pivot.y, size.x, size.y};
  p.canvasScale = parent.canvasScale;
  return p;
}

// Fills in the placement of an object and returns whether it comes from a canvas. Without an
// enabled canvas or a current engine, only a rectangle made from the object's own size delta and
// pivot is set, and the result is false.
bool uiPlacement(const GameObject& o, UiPlacement& out) {
  Engine* e = Engine::current();
  std::vector<const GameObject*> chain;
  const Canvas* canvas = nullptr;
  size_t canvasAt = 0;
  for (const GameObject* g = &o; g; g = g->parent()) {
    chain.push_back(g);
    // Later matches overwrite earlier ones, so the outermost enabled canvas wins and nested ones
    // are placed like ordinary children.
    if (auto* c = g->get<Canvas>(); c && c->enabled()) canvas = c, canvasAt = chain.size() - 1;
  }
  if (!canvas || !e) {
    Vec2 size{100, 100}, pivot{0.5f, 0.5f};
    if (auto* rt = o.get<RectTransform>()) size = rt->sizeDelta, pivot = rt->pivot;
    out = {};
    out.rect = {-size.x * pivot.x, -size.y * pivot.y, size.x, size.y};
    return false;
  }
  out = uiCanvasPlacement(*canvas, *e);
  // Walks down from the canvas's child to the object itself, chain[0]. The canvas's own
  // RectTransform takes no part, and the loop is empty when the object is that canvas.
  for (size_t i = canvasAt; i-- > 0;) out = uiChildPlacement(out, *chain[i]);
  return true;
}

Rect RectTransform::rect() const {
  UiPlacement p;
  uiPlacement(obj(), p);
  return p.rect;
}

// --- image ---------------------------------------------------------------------------

BZ_REGISTER(UiImage) {
  c.field("sprite", &UiImage::sprite);
  c.field("color", &UiImage::tint);
  c.field("preserveAspect", &UiImage::preserveAspect);
  c.field("raycastTarget", &UiImage::raycastTarget);
  c.op("SetNativeSize", &UiImage::SetNativeSize);
}

void UiImage::setSpriteName(const std::string& name) { assignSprite(sprite, name, obj()); }

void UiImage::SetNativeSize() {
  Engine* e = Engine::current();
  auto* rt = obj().get<RectTransform>();
  if (!e || !rt || sprite.empty()) return;
  if (const AtlasSprite* s = e->service<Renderer>().findSprite(sprite.name)) {
    Vec2 w = s->worldSize();
    // 100 units per world unit: a sprite of 0.64 by 0.32 gets a size delta of 64 by 32.
    rt->sizeDelta = {w.x * 100, w.y * 100};
  }
}

// --- text label ----------------------------------------------------------------------

BZ_REGISTER(TextLabel) {
  c.field("text", &TextLabel::text);
  c.field("font", &TextLabel::font);
  c.field("fontSize", &TextLabel::fontSize);
  c.field("color", &TextLabel::tint);
  c.field("alignment", &TextLabel::alignment);
  c.field("wrapping", &TextLabel::wrap);
  c.field("lineSpacing", &TextLabel::lineSpacing);
  c.field("shaping", &TextLabel::shaping);
}

TextStyle TextLabel::style(float pixelsPerUnit) const {
  TextStyle s;
  s.font = font;
  s.pixelSize = std::max(1.f, fontSize * pixelsPerUnit);
  // Rendered in white; the tint is not part of the cache key in raster(), so changing it causes no
  // new render.
  s.color = Color::white();
  s.align = textAlignFromIndex(alignment);
  s.lineSpacing = 1.2f * lineSpacing;
  s.shaping = shaping;
  return s;
}

TextLabel::Raster TextLabel::raster(TextEngine& engine, float ppu, Rect rect) {
  Raster out;
  if (text.empty() || ppu <= 0) return out;
  const int boxW = wrap ? int(std::lround(rect.w * ppu)) : 0;
  const int boxH = std::max(0, int(std::lround(rect.h * ppu)));
  // A width of 0 stands for no wrapping further down, so a wrapping label with no room must leave
  // here.
  if (wrap && boxW <= 0) return out;
  Key k{text, font, std::max(1.f, fontSize * ppu), lineSpacing, alignment, boxW, boxH, shaping, wrap};
  // The image is reused while the key matches. Its address stays the same when its contents are
  // replaced, so the serial is what tells callers of a new render; 0 means none has been made yet.
  if (!(k == key_) || serial_ == 0) {
    image_ = engine.render(text, style(ppu), boxW, boxH);
    key_ = std::move(k);
    ++serial_;
  }
  out.image = &image_;
  out.serial = serial_;
  const float iw = float(image_.width) / ppu, ih = float(image_.height) / ppu;
  // Alignment counts row by row from the top left: 5 gives column 2, row 1, which is right and
  // middle.
  const int col = std::clamp(alignment, 0, 8) % 3, row = std::clamp(alignment, 0, 8) / 3;
  float x = rect.x, y = rect.y + rect.h - ih;
  // On an axis without a box size, the image is aligned here by its own extent; otherwise it sits
  // at the left or top edge.
  if (boxW == 0) x = col == 0 ? rect.x : col == 1 ? rect.x + (rect.w - iw) / 2 : rect.x + rect.w - iw;
  if (boxH == 0) y = row == 0 ? rect.y + rect.h - ih : row == 1 ? rect.y + (rect.h - ih) / 2 : rect.y;
  out.placed = {x, y, iw, ih};
  return out;
}

// --- Arabic shaping ------------------------------------------------------------------

BZ_REGISTER(ArabicShaper) {
  c.field("text", &ArabicShaper::text);
  c.field("applyOnEnable", &ArabicShaper::applyOnEnable);
  c.op("Apply", &ArabicShaper::Apply);
}

namespace {
std::string trimSpaces(const std::string& s) {
  size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}
}  // namespace

std::string ArabicShaper::breakLines(TextEngine& engine, const std::string& text, const TextStyle& style,
                                     float width) {
  if (width <= 0) return text;
  std::vector<std::string> lines;
  size_t from = 0;
  while (true) {
    const size_t nl = text.find('\n', from);
    const std::string para = text.substr(from, nl == std::string::npos ? std::string::npos : nl - from);
    // The engine's own wrap decides the breaks; each line starts at its lowest cluster.
    std::vector<size_t> starts{0};
    for (auto& line : engine.shapeLines(para, style, int(std::floor(width)))) {
      if (line.empty()) continue;
      uint32_t first = line.front().cluster;
      for (auto& g : line) first = std::min(first, g.cluster);
      starts.push_back(first);
    }
    // Each piece ends where the next start begins, so the starts must be ascending. Starts 0, 12
    // and 25 in 30 bytes cut 0-11, 12-24 and 25-29.
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    const size_t before = lines.size();
    for (size_t i = 0; i < starts.size(); ++i) {
      const size_t end = i + 1 < starts.size() ? starts[i + 1] : para.size();
      std::string piece = trimSpaces(para.substr(starts[i], end - starts[i]));
      if (!piece.empty()) lines.push_back(std::move(piece));
    }
    // A paragraph that gave no piece still adds an empty line, so blank lines survive.
    if (lines.size() == before) lines.emplace_back();
    if (nl == std::string::npos) break;
    from = nl + 1;
  }
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
  return out;
}

// Always starts from the shaper's own text and overwrites the label's, so repeated calls do not
// pile up line breaks.
void ArabicShaper::apply() {
  auto* label = obj().get<TextLabel>();
  Engine* e = Engine::current();
  if (!label) {
    if (!applied_) log("ArabicShaper on " + obj().path() + ": no TextLabel on its object; nothing to shape");
    applied_ = true;  // once
    return;
  }
  if (!e) return;
  UiPlacement p;
  uiPlacement(obj(), p);
  // Must come before style(), which copies the flag into the style used for breaking.
  label->shaping = true;
  const TextStyle st = label->style(p.canvasScale);
  label->text =
      label->wrap ? breakLines(e->service<Renderer>().text(), text, st, p.rect.w * p.canvasScale) : text;
  applied_ = true;
  lastWidth_ = p.rect.w * p.canvasScale;
  lastSize_ = label->fontSize * p.canvasScale;
  lastFont_ = label->font;
  lastText_ = text;
}

void ArabicShaper::onEnable() {
  if (applyOnEnable) apply();
}

void ArabicShaper::onDisable() {
  // Stops update() from shaping again until the next apply(); the label keeps its broken text.
  applied_ = false;
  if (auto* label = obj().get<TextLabel>()) label->shaping = false;
}

void ArabicShaper::update() {
  if (!applied_) return;
  auto* label = obj().get<TextLabel>();
  if (!label) return;
  UiPlacement p;
  uiPlacement(obj(), p);
  // Half a pixel of tolerance keeps tiny width changes from breaking the lines again.
  if (std::fabs(p.rect.w * p.canvasScale - lastWidth_) > 0.5f ||
      label->fontSize * p.canvasScale != lastSize_ || label->font != lastFont_ || text != lastText_)
    apply();
}

}  // namespace bz
