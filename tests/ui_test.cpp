// UI: rectangles from anchors, pivots and sizes, canvas scaling, label placement, and the Arabic
// shaping component.
#include "platform/ui.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/render.h"
#include "tests/test_support.h"

namespace bz {
namespace {

const char* kArabic = "مرحبا بالعالم يا أصدقائي الصغار";

// Screen rectangle (top-left origin) covered by a placement's rectangle.
Rect onScreen(const UiPlacement& p) {
  const Rect& r = p.rect;
  // The bounds start inside out, so the first corner sets all four of them.
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  // Each corner goes through the transform, because after a turn a different one can become the
  // extreme. The result is the upright box around the placement, so a quarter turn swaps width and
  // height.
  for (Vec2 c : {Vec2{r.x, r.y}, Vec2{r.x + r.w, r.y}, Vec2{r.x, r.y + r.h}, Vec2{r.x + r.w, r.y + r.h}}) {
    Vec2 s = p.toScreen.apply(c);
    x0 = std::min(x0, s.x), y0 = std::min(y0, s.y), x1 = std::max(x1, s.x), y1 = std::max(y1, s.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

// Compares with a tolerance of a hundredth of a pixel, since the placements come out of float
// matrix work.
void expectRect(Rect got, Rect want) {
  EXPECT_NEAR(got.x, want.x, 0.01f);
  EXPECT_NEAR(got.y, want.y, 0.01f);
  EXPECT_NEAR(got.w, want.w, 0.01f);
  EXPECT_NEAR(got.h, want.h, 0.01f);
}

// A 1280x720 engine with a canvas (scale 1) holding a panel inset by 40 x 20 on every side.
struct UiRig {
  // The configuration is filled in by a lambda called on the spot, because the engine takes it at
  // construction and the screen size has to be set by then.
  Engine engine{[] {
    EngineConfig c = test::contentConfig();
    c.screenWidth = 1280;
    c.screenHeight = 720;
    return c;
  }()};
  GameObject* canvas;
  GameObject* panel;
  UiRig() {
    canvas = engine.createObject("Canvas");
    canvas->add<Canvas>();
    panel = engine.createObject("Panel", canvas);
    auto* rt = panel->add<RectTransform>();
    // With the anchors at opposite corners, sizeDelta is added to the canvas size: 1280 - 80 =
    // 1200 wide and 720 - 40 = 680 high.
    rt->anchorMin = {0, 0}, rt->anchorMax = {1, 1}, rt->sizeDelta = {-80, -40};
  }
  GameObject* child(const std::string& name) {
    GameObject* o = engine.createObject(name, panel);
    o->add<RectTransform>();
    return o;
  }
};

// Anchored positions count y upwards while the expected rectangles count it downwards. Take the
// bottom strip: the panel is 1200 wide, so -20 gives 1180, starting at 40 + 10 = 50. Its lower
// edge is raised 20 from the panel's bottom at 700 to 680, and its height of 60 puts the top at
// 620.
TEST(UiLayout, RectanglesFromAnchorsPivotSizeAndTransform) {
  struct Case {
    const char* name;
    Vec2 anchorMin, anchorMax, pivot, pos, size;
    Rect want;  // on the screen, top-left origin; the panel is x 40..1240, y 20..700
    Vec3 localPos{0, 0, 0}, localScale{1, 1, 1};
  } cases[] = {
      {"centred", {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {100, 50}, {590, 335, 100, 50}},
      {"top-left pivot", {0, 1}, {0, 1}, {0, 1}, {10, -10}, {100, 50}, {50, 30, 100, 50}},
      {"bottom strip", {0, 0}, {1, 0}, {.5f, 0}, {0, 20}, {-20, 60}, {50, 620, 1180, 60}},
      {"full stretch", {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {0, 0}, {40, 20, 1200, 680}},
      {"anchor span, right pivot", {.25f, .5f}, {.75f, .5f}, {1, .5f}, {0, 0}, {0, 40}, {340, 340, 600, 40}},
      {"scaled about its pivot",
       {.5f, .5f},
       {.5f, .5f},
       {.5f, .5f},
       {0, 0},
       {100, 50},
       {540, 310, 200, 100},
       {},
       {2, 2, 1}},
      {"local position adds, y up",
       {.5f, .5f},
       {.5f, .5f},
       {.5f, .5f},
       {0, 0},
       {100, 50},
       {620, 315, 100, 50},
       {30, 20, 0}},
  };
  UiRig rig;
  // Every case gets its own child of the same panel, so no setting carries over from one case to
  // the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* o = rig.child(c.name);
    auto* rt = o->get<RectTransform>();
    rt->anchorMin = c.anchorMin, rt->anchorMax = c.anchorMax, rt->pivot = c.pivot;
    rt->anchoredPos = c.pos, rt->sizeDelta = c.size;
    o->setLocalPosition(c.localPos);
    o->setLocalScale(c.localScale);
    UiPlacement p;
    ASSERT_TRUE(uiPlacement(*o, p));
    expectRect(onScreen(p), c.want);
  }
}

TEST(UiLayout, ChildrenComposeWithTheirParentsTurnAndScale) {
  UiRig rig;
  rig.panel->setLocalRotation(90);
  GameObject* o = rig.child("corner");
  auto* rt = o->get<RectTransform>();
  rt->anchorMin = rt->anchorMax = {1, 1};  // the panel's upper right corner, which turns to its upper left
  rt->sizeDelta = {20, 10};
  UiPlacement p;
  ASSERT_TRUE(uiPlacement(*o, p));
  // The panel (1200 x 680 about the screen centre) turned a quarter anticlockwise: its upper right corner
  // lands at centre + (-340, -600) in screen terms.
  const Rect r = onScreen(p);
  // The corner is 600 right of and 340 above the panel's centre; a quarter turn makes that 340
  // left and 600 above. The expected y is -240, off the screen, so the placement must not be
  // clipped.
  EXPECT_NEAR(r.x + r.w / 2, 640 - 340, 0.01f);
  EXPECT_NEAR(r.y + r.h / 2, 360 - 600, 0.01f);
  EXPECT_NEAR(r.w, 10, 0.01f) << "turned with its parent";
  EXPECT_NEAR(r.h, 20, 0.01f);
}

// The expected values fit a reference size of 1920x1080: a width of 1280 gives 2/3, a height of
// 1440 gives 4/3. Halfway between them the two ratios combine as a geometric mean, not an average:
// for 1920x1440 it is sqrt(1 * 4/3) = 1.1547, where an average would give 1.1667.
TEST(UiLayout, CanvasScalerFollowsWidthHeightOrBoth) {
  struct Case {
    float w, h, match, want;
  } cases[] = {
      {1280, 720, 0, 2.f / 3},  {1280, 720, 1, 2.f / 3},     {1920, 1440, 0, 1},
      {1920, 1440, 1, 4.f / 3}, {1920, 1440, 0.5f, 1.1547f}, {3840, 1080, 0.5f, 1.41421f},
  };
  CanvasScaler s;
  for (const Case& c : cases) {
    s.matchWidthOrHeight = c.match;
    EXPECT_NEAR(s.scaleFor(c.w, c.h), c.want, 1e-4f) << c.w << "x" << c.h << " match " << c.match;
  }
}

TEST(UiLayout, CameraCanvasCoversTheMainCameraViewport) {
  UiRig rig;
  GameObject* cam = rig.engine.createObject("Main Camera");
  cam->setTag("MainCamera");
  // Nothing here links the canvas to this camera, so the placement has to find it by itself. The
  // viewport starts at 0.125 * 1280 = 160 and is 0.75 * 1280 = 960 wide, and the panel keeps its
  // inset within that.
  cam->add<Camera>()->viewport = {0.125f, 0, 0.75f, 1};
  rig.canvas->get<Canvas>()->renderMode = CanvasRenderMode::ScreenSpaceCamera;
  UiPlacement p;
  ASSERT_TRUE(uiPlacement(*rig.panel, p));
  expectRect(onScreen(p), {160 + 40, 20, 960 - 80, 680});
}

TEST(UiLabel, UnwrappedTextSitsInItsRectangleByAlignment) {
  UiRig rig;
  TextEngine& text = rig.engine.service<Renderer>().text();
  TextLabel label;
  label.text = "Hi";
  label.wrap = false;
  const Rect rect{-300, -100, 600, 200};
  struct Case {
    int alignment;
    int column, row;  // 0 left / upper, 1 centre, 2 right / lower
  } cases[] = {{0, 0, 0}, {4, 1, 1}, {8, 2, 2}, {2, 2, 0}, {6, 0, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE("alignment " + std::to_string(c.alignment));
    label.alignment = c.alignment;
    TextLabel::Raster r = label.raster(text, 1, rect);
    ASSERT_TRUE(r.image);
    EXPECT_LT(r.placed.w, 200) << "fitted to the text, not the box";
    const float left = r.placed.x - rect.x, right = rect.x + rect.w - (r.placed.x + r.placed.w);
    // The label's rectangle has y pointing up, so the upper gap is measured from rect.y + rect.h.
    const float top = rect.y + rect.h - (r.placed.y + r.placed.h), bottom = r.placed.y - rect.y;
    // The middle entry is the difference between opposite gaps, so whichever entry the case picks
    // must be zero when the text is aligned as asked.
    const float h[3] = {left, std::fabs(left - right), right}, v[3] = {top, std::fabs(top - bottom), bottom};
    EXPECT_NEAR(h[c.column], 0, 0.5f);
    EXPECT_NEAR(v[c.row], 0, 0.5f);
  }
}

// --- the Arabic shaping component ------------------------------------------------------

struct ShapedLabel {
  UiRig rig;
  GameObject* obj;
  TextLabel* label;
  ArabicShaper* shaper;
  // The label starts with Latin text, so Arabic found in it later must have come from the shaper.
  explicit ShapedLabel(float width) {
    obj = rig.child("Label");
    obj->get<RectTransform>()->sizeDelta = {width, 400};
    label = obj->add<TextLabel>();
    label->font = "arabic";
    label->fontSize = 60;
    label->text = "Hello";
    shaper = obj->add<ArabicShaper>();
  }
  // Splits the label's text at line feeds. The result has one entry more than there are line
  // feeds, so empty text gives one empty line.
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    size_t from = 0;
    while (true) {
      size_t nl = label->text.find('\n', from);
      out.push_back(label->text.substr(from, nl == std::string::npos ? nl : nl - from));
      if (nl == std::string::npos) return out;
      from = nl + 1;
    }
  }
};

// A line break may stand where the source had a space, so both are dropped before texts are
// compared. Working byte by byte is fine for UTF-8, where no byte of a multi-byte character equals
// a space or a line feed.
std::string withoutSpaces(std::string s) {
  std::erase_if(s, [](char c) { return c == ' ' || c == '\n'; });
  return s;
}

TEST(UiArabicShaper, WritesTheTextBrokenIntoLinesThatFitAndShapesIt) {
  ShapedLabel l(420);
  // Switched off first, so that finding it on afterwards shows that apply() did it.
  l.label->shaping = false;
  l.shaper->setText(kArabic);
  l.shaper->apply();
  EXPECT_TRUE(l.label->shaping);
  const auto lines = l.lines();
  ASSERT_GE(lines.size(), 2u) << l.label->text;
  TextEngine& text = l.rig.engine.service<Renderer>().text();
  for (auto& line : lines) {
    EXPECT_FALSE(line.empty());
    // Lines are measured with the label's own style, as another font or size would give widths
    // that say nothing about the fit.
    EXPECT_LE(text.measure(line, l.label->style(1)).x, 420) << line;
  }
  EXPECT_EQ(withoutSpaces(l.label->text), withoutSpaces(kArabic)) << "logical order, nothing lost";
  // Searching backwards from position 0 can only match at the start, so this is a prefix test.
  EXPECT_EQ(std::string(kArabic).rfind(lines[0], 0), 0u) << "the first line holds the first words";
}

TEST(UiArabicShaper, KeepsTheLabelFittedWhileEnabledAndUnshapesWhenDisabled) {
  ShapedLabel l(420);
  l.shaper->setText(kArabic);
  l.shaper->apply();
  const size_t narrowLines = l.lines().size();
  ASSERT_GE(narrowLines, 2u);

  l.obj->get<RectTransform>()->sizeDelta = {2000, 400};
  // No apply() here: a single frame has to be enough for the shaper to notice the new width.
  l.rig.engine.frame();
  EXPECT_EQ(l.lines().size(), 1u) << "re-applied for the wider rectangle: " << l.label->text;

  l.shaper->setEnabled(false);
  EXPECT_FALSE(l.label->shaping);
  const std::string shown = l.label->text;
  // This is narrower than the first width, so a shaper still at work would have to break the text
  // again.
  l.obj->get<RectTransform>()->sizeDelta = {300, 400};
  l.rig.engine.frame();
  EXPECT_EQ(l.label->text, shown) << "a disabled shaper leaves the label alone";

  // Enabled again it waits to be asked, then fits the new rectangle.
  l.shaper->setEnabled(true);
  l.rig.engine.frame();
  EXPECT_EQ(l.label->text, shown);
  l.shaper->apply();
  // The rectangle is now 300 wide instead of 420, so at least as many lines are needed as at
  // first. narrowLines is at least 2 here, so the unsigned subtraction cannot wrap.
  EXPECT_GT(l.lines().size(), narrowLines - 1);
  EXPECT_TRUE(l.label->shaping);
}

TEST(UiArabicShaper, ApplyOnEnableShapesALabelAuthoredInArabic) {
  ShapedLabel l(2000);
  l.shaper->setEnabled(false);
  l.shaper->applyOnEnable = true;
  // The text and the flag are set while the component is disabled, so it is the switch to enabled
  // that has to apply them. At 2000 wide the text fits on one line, which is why it can be
  // compared with the source unchanged.
  l.shaper->text = kArabic;
  l.shaper->setEnabled(true);
  EXPECT_EQ(l.label->text, kArabic);
  EXPECT_TRUE(l.label->shaping);
}

TEST(UiArabicShaper, WithoutALabelItSaysSoOnce) {
  UiRig rig;
  GameObject* o = rig.child("Bare");
  auto* shaper = o->add<ArabicShaper>();
  // Capturing starts after the rig is built, so only messages from the shaper calls below are
  // counted.
  test::LogCapture log;
  shaper->setText(kArabic);
  shaper->apply();
  shaper->apply();
  ASSERT_EQ(log.lines.size(), 1u) << log.all();
  EXPECT_NE(log.lines[0].find("/Canvas/Panel/Bare"), std::string::npos) << log.lines[0];
}

}  // namespace
}  // namespace bz
