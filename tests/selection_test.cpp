// The selection screen: the page view under a finger, its reports, and the behaviours that give
// the selection screens their motion and voice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "menus/selection_rotator.h"
#include "menus/selection_setter.h"
#include "platform/animation.h"
#include "platform/app_services.h"
#include "platform/audio_source.h"
#include "platform/automation.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/page_view.h"
#include "platform/physics.h"
#include "platform/registry.h"
#include "platform/ui.h"
#include "shell/function_caller.h"
#include "shell/loadscene.h"
#include "shell/mainmenuclick.h"
#include "shell/scene_flow.h"
#include "shell/swipe_bg_in.h"
#include "tests/test_support.h"

namespace bz {

// --- a page receiver that records what the view tells it ---------------------------

class SelPageProbe : public Behaviour, public PageReceiver {
  BZ_BEHAVIOUR(SelPageProbe, Behaviour)
 public:
  // Read by the page view as its start page, through the name registered below. Static, so it
  // outlives an engine; PageRig sets it anew for each test.
  static int startAt;
  // The new page first, then the one before it, in the order the reports arrived.
  std::vector<std::pair<int, int>> reports;
  int scrolled = 0;
  void TargetedPanel(int val, int lastval) override { reports.push_back({val, lastval}); }
  // Reached by its registered name from the fixture's scroll event; nothing here calls it
  // directly.
  void Scrolled() { ++scrolled; }
};
int SelPageProbe::startAt = 0;

BZ_REGISTER(SelPageProbe) {
  c.staticField("startAt", &SelPageProbe::startAt);
  c.op("Scrolled", &SelPageProbe::Scrolled);
}

namespace {

const std::string kFixtures = BIMZEL_FIXTURES "/selection";

// An engine with the five-page fixture loaded and the probe as the page receiver.
struct PageRig {
  // Declared before the engine, so it is built first and destroyed last and can hear the engine
  // through its whole life.
  test::LogCapture log;
  Engine engine{EngineConfig{}};
  // The lookup is global to the process. The one found here is put back by the destructor, so rigs
  // in one test or in later tests do not see each other's probe.
  std::function<PageReceiver*()> saved;
  Ref<SelPageProbe> probe;

  // The order matters. The start page is set before loading because the view reads it when it
  // opens, and the lookup is in place by then. Until the probe is found the lookup answers null,
  // which the view has to accept.
  explicit PageRig(int startAt = 0) {
    SelPageProbe::startAt = startAt;
    // Reads the member at each call rather than keeping a pointer: a test may point the probe
    // elsewhere or destroy it, and the view then gets the new receiver or null.
    saved = setPageReceiverLookup([this]() -> PageReceiver* { return probe.get(); });
    EXPECT_EQ(engine.loadSceneFileNow(kFixtures + "/pages.json"), "");
    probe = engine.findPath("/Probe")->get<SelPageProbe>();
    engine.frame();
  }
  // Runs before the members are destroyed, so no lookup that refers to this rig is left while its
  // engine shuts down.
  ~PageRig() { setPageReceiverLookup(saved); }
  PageView& view() { return *engine.findPath("/View")->get<PageView>(); }
  float contentX() { return engine.findPath("/View/Content")->localPosition().x; }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.frame();
  }
  // Rounded to whole frames: 0.6 s at 60 frames a second is 36 frames.
  void seconds(double s) { frames(int(std::lround(s * engine.config().fps))); }
  // Tests give world units and the input takes screen positions, so the main camera of the loaded
  // scene makes the conversion.
  Vec2 screen(float x, float y) { return Camera::main()->worldToScreen({x, y, 0}); }
  void feed(int finger, RawTouch::Kind kind, float x, float y = 0) {
    engine.service<Input>().feed({finger, kind, screen(x, y)});
  }
  // Finger 0 lands at `from`, moves evenly to `to` over `moveSeconds`, stays `holdSeconds`, lifts.
  void swipe(float from, float to, double moveSeconds, double holdSeconds = 0, float y = 0) {
    feed(0, RawTouch::Down, from, y);
    frames(1);
    // One move for each frame, at least one even for a time of zero. 0.1 s gives 6 steps, and the
    // last lands exactly on the target since s / steps is then 1.
    int steps = std::max(1, int(std::lround(moveSeconds * engine.config().fps)));
    for (int s = 1; s <= steps; ++s) {
      feed(0, RawTouch::Move, from + (to - from) * float(s) / float(steps), y);
      frames(1);
    }
    // Frames without a move event: this is how a test lets the finger come to rest, so that
    // lifting it carries no speed.
    seconds(holdSeconds);
    feed(0, RawTouch::Up, to, y);
    frames(1);
  }
};

}  // namespace

// --- the page view ----------------------------------------------------------------------

TEST(PageView, FollowsTheFingerOneToOneAndResistsPastTheEnds) {
  // The pages are 10 units wide and the content starts at 0. From 3 to -1.5 the finger moves -4.5
  // and so does the content. Back at 5 it would stand at +2, beyond the first page, and shows 2 *
  // 0.3 = 0.6 instead.
  PageRig rig;
  rig.feed(0, RawTouch::Down, 3);
  rig.frames(1);
  rig.feed(0, RawTouch::Move, -1.5f);
  rig.frames(1);
  EXPECT_NEAR(rig.contentX(), -4.5f, 1e-4);
  rig.feed(0, RawTouch::Move, 5);
  rig.frames(1);
  EXPECT_NEAR(rig.contentX(), 2 * 0.3f, 1e-4) << "2 units past the first page, followed at 0.3";
  // The stretch is undone after lifting: the content eases back to the first page.
  rig.feed(0, RawTouch::Up, 5);
  rig.seconds(0.5);
  EXPECT_NEAR(rig.contentX(), 0, 1e-4);
  EXPECT_EQ(rig.view().currentPage, 0);
}

// Two rules meet here: a finger lifted at rest goes to the nearest page, a fast one to the next
// page in its direction even after a short way. The quick swipe of one full page guards against
// adding the fling to a page already reached.
TEST(PageView, ReleaseGoesToTheNearestPageOrFlingsOnePage) {
  struct Case {
    int startPage;
    float from, to;
    double moveSeconds, holdSeconds;
    int page;
    const char* what;
  };
  // The flick moves 1.5 units in 0.1 s, 15 units a second, and turns the page at 0.15 of its
  // width. The slow drags move 4 to 6 units in a second and then rest 0.2 s, so distance alone
  // decides.
  const Case cases[] = {
      {0, 4, 0, 1, 0.2, 0, "slow, 0.4 page: back to where it was"},
      {0, 4, -2, 1, 0.2, 1, "slow, 0.6 page: the next page"},
      {2, -3, 3, 1, 0.2, 1, "slow backwards: the previous page"},
      {0, 2, 0.5f, 0.1, 0, 1, "flick of 0.15 page: the next page"},
      {3, 0, 1.5f, 0.1, 0, 2, "flick backwards: the previous page"},
      {0, 6, -4, 0.2, 0, 1, "quick swipe of exactly one page: one page, not two"},
      {0, 7, -7, 0.2, 0, 2, "quick swipe of 1.4 pages: on to the second"},
      {0, -2, 0, 0.1, 0, 0, "flick backwards on the first page: stays"},
      {4, 2, 0, 0.1, 0, 4, "flick forwards on the last page: stays"},
      {1, 2, 0, 0.1, 0.3, 1, "the finger stopped before lifting: no fling"},
  };
  for (const Case& c : cases) {
    PageRig rig(c.startPage);
    rig.swipe(c.from, c.to, c.moveSeconds, c.holdSeconds);
    rig.seconds(0.6);
    EXPECT_EQ(rig.view().currentPage, c.page) << c.what;
    // The content has to stand on the page exactly, not merely have the right number: page 2 is at
    // -20.
    EXPECT_NEAR(rig.contentX(), -10.0f * float(c.page), 1e-3) << c.what;
  }
}

TEST(PageView, ReportsEachPageItSettlesOnWithThePreviousOne) {
  PageRig rig;
  // 27 units in 150 steps of 0.18. Pages 1 and 2 are passed slowly enough under the finger to be
  // reported; the finger lifts at 2.7, and the nearest page, 3, is reported once the easing
  // arrives.
  rig.swipe(8, -19, 2.5, 0.2);  // 2.7 pages, slowly: the third is reached by easing
  rig.seconds(0.6);
  std::vector<std::pair<int, int>> want = {{1, 0}, {2, 1}, {3, 2}};
  EXPECT_EQ(rig.probe->reports, want);
  EXPECT_EQ(rig.view().currentPage, 3);

  // Passing near a page is not settling on it: 0.15 page off centre reports nothing.
  rig.probe->reports.clear();
  // From page 3 at -30 the finger pulls the content to -21.5, which is 1.5 units short of page 2,
  // then back to -28.5. Neither spot is close enough to a page to count.
  rig.feed(0, RawTouch::Down, 0);
  rig.frames(1);
  rig.feed(0, RawTouch::Move, 8.5f);
  rig.frames(1);
  rig.feed(0, RawTouch::Move, 1.5f);
  rig.frames(1);
  EXPECT_TRUE(rig.probe->reports.empty());
  // A rest before lifting, so that the quick move back is not taken for a fling.
  rig.frames(6);
  rig.feed(0, RawTouch::Up, 1.5f);
  rig.seconds(0.6);
  // The content returned to the page reported last, and settling there again is no news.
  EXPECT_TRUE(rig.probe->reports.empty());
  EXPECT_EQ(rig.view().currentPage, 3);
}

TEST(PageView, ReportsOnlyToAReceiverInItsOwnScene) {
  {
    // The braces matter: this rig is gone and has restored the lookup before the next one installs
    // its own.
    PageRig rig;
    GameObject* elsewhere = rig.engine.createObject("Elsewhere");
    // Moves the object out of the loaded scene, which is what makes its probe foreign to the view.
    rig.engine.dontDestroyOnLoad(elsewhere);
    auto* other = elsewhere->add<SelPageProbe>();
    rig.probe = other;  // the shared receiver now lives outside the view's scene
    rig.swipe(6, -4, 0.2);
    rig.seconds(0.6);
    EXPECT_EQ(rig.view().currentPage, 1);
    EXPECT_TRUE(other->reports.empty());
  }
  {
    PageRig rig;
    rig.engine.destroy(rig.engine.findPath("/Probe"));
    // The destroyed object goes at the end of the frame; from then on the lookup answers null.
    rig.frames(1);
    rig.swipe(6, -4, 0.2);
    rig.seconds(0.6);
    EXPECT_EQ(rig.view().currentPage, 1) << "no receiver: the pages still change";
  }
}

TEST(PageView, OpensOnThePageOfItsStaticFieldWithoutReporting) {
  PageRig rig(3);
  EXPECT_EQ(rig.view().currentPage, 3);
  EXPECT_NEAR(rig.contentX(), -30, 1e-4);
  EXPECT_TRUE(rig.probe->reports.empty());

  GameObject* view = rig.engine.findPath("/View");
  SelPageProbe::startAt = 1;
  // Switching the object off and on makes the view open again, and that is when it reads the
  // static field anew.
  view->setActive(false);
  view->setActive(true);
  rig.frames(1);
  EXPECT_EQ(rig.view().currentPage, 1);
  EXPECT_NEAR(rig.contentX(), -10, 1e-4);
  EXPECT_TRUE(rig.probe->reports.empty());

  // Five pages are numbered 0 to 4, so 9 becomes 4, and the log says which number was asked for.
  // No frame is run in between: the view opens within setActive.
  SelPageProbe::startAt = 9;
  view->setActive(false);
  view->setActive(true);
  EXPECT_EQ(rig.view().currentPage, 4) << "clamped to the last page";
  ASSERT_FALSE(rig.log.lines.empty());
  EXPECT_NE(rig.log.lines.back().find("start page 9"), std::string::npos) << rig.log.lines.back();

  // A name that no class has registered: the view falls back to its own startPage and names the
  // unknown field in the log.
  rig.view().startPageFrom = "Nobody::here";
  rig.view().startPage = 2;
  view->setActive(false);
  view->setActive(true);
  EXPECT_EQ(rig.view().currentPage, 2);
  EXPECT_NE(rig.log.lines.back().find("Nobody::here"), std::string::npos) << rig.log.lines.back();
}

TEST(PageView, ScrollEventInEachFrameTheContentMoved) {
  PageRig rig(2);  // the jump to the start page is not a scroll
  EXPECT_EQ(rig.probe->scrolled, 0);
  rig.feed(0, RawTouch::Down, 2);
  // Touching alone must not count: an event is due when the content moves, not when a finger is
  // present.
  rig.frames(3);  // landed and held: nothing moved
  EXPECT_EQ(rig.probe->scrolled, 0);
  // Four moves of one unit, one in each frame, give four events. Together they are 0.4 page, so
  // after the rest the view goes back to page 2.
  for (int i = 1; i <= 4; ++i) {
    rig.feed(0, RawTouch::Move, 2.0f - float(i));
    rig.frames(1);
  }
  EXPECT_EQ(rig.probe->scrolled, 4);
  rig.frames(5);  // held still
  EXPECT_EQ(rig.probe->scrolled, 4);
  rig.feed(0, RawTouch::Up, -2);
  rig.seconds(0.6);  // eases back to page 2 by itself, one event per frame of it
  const int afterSnap = rig.probe->scrolled;
  // The easing has no exact frame count here, only bounds: more than 10 and at most 23 events on
  // top of the 4 from the drag.
  EXPECT_GT(afterSnap, 4 + 10);
  EXPECT_LE(afterSnap, 4 + 23);
  EXPECT_NEAR(rig.contentX(), -20, 1e-4);
  rig.seconds(0.5);  // at rest
  EXPECT_EQ(rig.probe->scrolled, afterSnap);
}

TEST(PageView, IgnoresTouchesOutsideItsAreaAndOtherFingers) {
  PageRig rig;
  rig.swipe(6, -4, 0.2);  // at y = 0: inside
  rig.seconds(0.6);
  ASSERT_EQ(rig.view().currentPage, 1);

  // The area reaches 4 units above and below its centre, so 4.5 is just outside. The same sideways
  // move at y = 0 has turned a page above.
  rig.feed(0, RawTouch::Down, 6, 4.5f);  // above the view's 8-unit-high area
  rig.frames(1);
  rig.feed(0, RawTouch::Move, -4, 4.5f);
  rig.frames(1);
  rig.feed(0, RawTouch::Up, -4, 4.5f);
  rig.seconds(0.6);
  EXPECT_EQ(rig.view().currentPage, 1);
  EXPECT_NEAR(rig.contentX(), -10, 1e-4);

  // A second finger moving while the first one holds the content does not drag it.
  rig.feed(0, RawTouch::Down, 0);
  rig.frames(1);
  // The first finger stays where it landed, so any movement of the content would come from the
  // second one.
  rig.feed(1, RawTouch::Down, 3);
  rig.frames(1);
  rig.feed(1, RawTouch::Move, -6);
  rig.frames(1);
  EXPECT_NEAR(rig.contentX(), -10, 1e-4);
  rig.feed(1, RawTouch::Up, -6);
  rig.feed(0, RawTouch::Up, 0);
  rig.seconds(0.6);
  EXPECT_EQ(rig.view().currentPage, 1);
}

TEST(PageView, ATouchOnAColliderOutsideThePagesIsNotADrag) {
  PageRig rig;
  // Landing on the arrow (outside the pages): no drag, and the arrow's message still works.
  rig.feed(0, RawTouch::Down, 8, -2);
  rig.frames(1);
  // A drag is refused when the finger lands, so the move that follows has no effect even though it
  // crosses the pages.
  EXPECT_FALSE(rig.view().isDragging());
  rig.feed(0, RawTouch::Move, 0, -2);
  rig.frames(1);
  EXPECT_NEAR(rig.contentX(), 0, 1e-4);
  // Sent by hand, as a message to the view. The finger is still down at this point, and the page
  // must change once, with a single report.
  Behaviour::sendMessage(rig.engine.findPath("/View"), "NextPage");
  rig.feed(0, RawTouch::Up, 0, -2);
  rig.seconds(0.6);
  EXPECT_EQ(rig.view().currentPage, 1);
  EXPECT_EQ(rig.probe->reports, (std::vector<std::pair<int, int>>{{1, 0}}));

  // Landing on a collider of a page (its play button) still drags the pages.
  Behaviour::sendMessage(rig.engine.findPath("/View"), "PreviousPage");
  rig.seconds(0.6);
  ASSERT_EQ(rig.view().currentPage, 0);
  // Six units to the left in 0.2 s from a point on the button: 0.6 page, which turns the page
  // whether it counts as a drag or as a fling.
  rig.swipe(0.5f, -5.5f, 0.2, 0, -2);
  rig.seconds(0.6);
  EXPECT_EQ(rig.view().currentPage, 1);
}

TEST(PageView, AFingerCatchesTheContentWhileItEases) {
  PageRig rig;
  rig.swipe(5, 1, 0.1);  // flick: easing towards page 1
  // Long enough to be on the way and too short to have arrived; the two ASSERTs make sure the
  // content is really between the pages when it is caught.
  rig.frames(6);
  float caught = rig.contentX();
  ASSERT_LT(caught, -4);
  ASSERT_GT(caught, -9.9f);
  rig.feed(0, RawTouch::Down, 0);
  rig.frames(1);
  // The tolerance is for the frame in which the finger lands, when the content may still move a
  // little. After that it must not move at all.
  EXPECT_NEAR(rig.contentX(), caught, 0.4f) << "held where the finger caught it";
  float held = rig.contentX();
  rig.frames(10);
  EXPECT_NEAR(rig.contentX(), held, 1e-4);
  rig.feed(0, RawTouch::Up, 0);
  rig.seconds(0.6);
  // Lifted without speed, it goes to the nearest page, and the halfway point is 5 units.
  EXPECT_EQ(rig.view().currentPage, std::abs(held) > 5 ? 1 : 0);
}

// --- layout anchors on narrow screens -------------------------------------------------

TEST(SelectionSetter, ScreenRatioRoundsToTwoDecimalsHalfToEven) {
  // The integers are a screen's width and height. 1920 / 1080 = 1.777... becomes 1.78; the last
  // pairs are chosen to lie on or beside a tie, where rounding half up or computing in double
  // would give another answer.
  struct Case {
    int w, h;
    double ratio;
  };
  const Case cases[] = {{1920, 1080, 1.78}, {1440, 1080, 1.33},
                        {1920, 1200, 1.6},  {1695, 1000, 1.7},
                        {1694, 1000, 1.69}, {1625, 1000, 1.62} /* 1.625 exactly: to the even 1.62 */,
                        {1635, 1000, 1.63} /* 1.635f lies just below the tie */};
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(SelectionSetter::screenRatio(c.w, c.h), c.ratio) << c.w << "x" << c.h;
}

TEST(SelectionSetter, PlacesTheAnchorsOnNarrowScreensOncePerRun) {
  struct Case {
    int w, h;
    bool placed;
  };
  // 4:3 and 16:10 get anchors; 16:9 does not; 1.695 rounds to 1.70 (none), 1.694 to 1.69.
  const Case cases[] = {
      {1440, 1080, true}, {1728, 1080, true}, {1920, 1080, false}, {1695, 1000, false}, {1694, 1000, true}};
  for (const Case& c : cases) {
    // Static, so it outlives the engine of the case before. Left true, it would make this case
    // count as a later visit.
    SelectionSetter::isback = false;
    EngineConfig cfg;
    cfg.screenWidth = c.w;
    cfg.screenHeight = c.h;
    Engine engine(cfg);
    ASSERT_EQ(engine.loadSceneFileNow(kFixtures + "/setter.json"), "");
    GameObject* top = engine.findPath("/Top");
    // The camera shows 5.4 units above and below its centre, so half the width is 5.4 times the
    // aspect ratio: 7.2 for 1440x1080, 8.64 for 1728x1080.
    const float halfW = 5.4f * float(c.w) / float(c.h);
    for (int i = 0; i < 12; ++i) engine.frame();  // 0.18 s: the call waits 0.2 s
    EXPECT_FLOAT_EQ(top->position().x, -9.6f) << c.w << "x" << c.h;
    // The 14th frame runs at 13 / 60 = 0.217 s, just after the delay, while the 12th ran at 0.183
    // s.
    for (int i = 0; i < 2; ++i) engine.frame();
    if (!c.placed) {
      // A screen that is wide enough leaves the anchors where the scene put them, and the flag
      // stays false, so a later visit has nothing to restore.
      EXPECT_FLOAT_EQ(top->position().x, -9.6f) << c.w << "x" << c.h;
      EXPECT_FALSE(SelectionSetter::isback);
      continue;
    }
    EXPECT_NEAR(top->position().x, -halfW, 1e-4) << c.w << "x" << c.h;
    // 0.45 of the full height of 10.8, so 4.86 units above the camera, a little inside the upper
    // edge at 5.4.
    EXPECT_NEAR(top->position().y, 0.45f * 10.8f, 1e-4);
    EXPECT_NEAR(top->position().z, 0, 1e-4) << "10 in front of the camera at z = -10";
    EXPECT_NEAR(engine.findPath("/Bottom")->position().y, -0.45f * 10.8f, 1e-4);
    EXPECT_NEAR(engine.findPath("/Middle")->position().x, -halfW, 1e-4);
    EXPECT_NEAR(engine.findPath("/Middle")->position().y, 0, 1e-4);

    // A later visit puts them back at once where the first one placed them, wherever the
    // camera stands now.
    ASSERT_EQ(engine.loadSceneFileNow(kFixtures + "/setter.json"), "");
    // Moved before the first frame. Anchors measured from this camera would stand 3 units to the
    // right and 9.6 lower, so the checks below prove that the stored places are used, without the
    // 0.2 s wait.
    engine.findPath("/Main Camera")->setPosition({3, -9.6f, -10});
    engine.frame();
    EXPECT_NEAR(engine.findPath("/Top")->position().x, -halfW, 1e-4);
    EXPECT_NEAR(engine.findPath("/Top")->position().y, 0.45f * 10.8f, 1e-4);
  }
  // Leaves the static as the other tests expect to find it.
  SelectionSetter::isback = false;
}

// --- the pop-in panel ---------------------------------------------------------------------

namespace {
struct PanelRig {
  Engine engine{EngineConfig{}};
  PanelRig() { EXPECT_EQ(engine.loadSceneFileNow(kFixtures + "/panel.json"), ""); }
  // The empty path is the menu itself; others start with a slash and are below it.
  GameObject* at(const std::string& p) { return engine.findPath("/Canvas/Menu" + p); }
  Vec2 anchored(GameObject* o) { return o->get<RectTransform>()->anchoredPos; }
  float alpha(GameObject* o) { return o->get<UiImage>()->tint.a; }
};
}  // namespace

TEST(SelectionScene, OpensWithTheButtonsGrowingOneAfterAnother) {
  PanelRig rig;
  rig.engine.frame();
  const double t0 = rig.engine.time();
  rig.at("")->setActive(true);
  EXPECT_TRUE(rig.at("/Panel")->activeSelf());
  // -1 means not seen yet, so only the first frame in which a button has any size is kept.
  std::vector<double> grew(5, -1);
  double dimAt = -1;
  bool sawSettled = false;
  // Runs to 1.3 s because the last button starts at 0.9 s and must be full size when the loop
  // ends.
  while (rig.engine.time() - t0 < 1.3) {
    rig.engine.frame();
    const double t = rig.engine.time() - t0;
    for (int i = 0; i < 5; ++i)
      if (grew[i] < 0 && rig.at("/Panel/B" + std::to_string(i))->localScale().x > 0) grew[i] = t;
    if (dimAt < 0 && rig.alpha(rig.at("/Dim")) >= 0.8f - 1e-4f) dimAt = t;
    if (std::fabs(t - 0.7) < 1e-6) {
      // The pose is checked in a single frame, picked by its time. Without this flag the test
      // would pass unnoticed if no frame fell on 0.7 s.
      sawSettled = true;
      GameObject* p = rig.at("/Panel");
      EXPECT_NEAR(rig.anchored(p).x, 0, 1e-3);
      EXPECT_NEAR(rig.anchored(p).y, 0, 1e-3);
      EXPECT_NEAR(p->localScale().x, 1, 1e-4);
      EXPECT_NEAR(p->localRotation(), 0, 1e-3);
    }
  }
  EXPECT_TRUE(sawSettled) << "no frame at 0.7 s";
  // Events are seen at whole frames, so times are compared within a frame and a half.
  EXPECT_NEAR(dimAt, 0.2, 1.5 / 60);
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(grew[i], 0.7 + 0.05 * i, 1.5 / 60) << "button " << i;
  EXPECT_NEAR(grew[4], 0.9, 1.5 / 60) << "the last button starts 0.7 + 4 x 0.05 s after the opening";
  for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(rig.at("/Panel/B" + std::to_string(i))->localScale().x, 1);
}

TEST(SelectionScene, ClosesIntoTheEntryPoseAndSwitchesItselfOff) {
  PanelRig rig;
  rig.at("")->setActive(true);
  // 1.5 s, well after the last button has grown: the close starts from a menu at rest.
  for (int i = 0; i < 90; ++i) rig.engine.frame();
  Behaviour::sendMessage(rig.at(""), "CrossClick");
  for (int i = 0; i < 24; ++i) rig.engine.frame();  // 0.4 s: flying out, buttons shrunk
  EXPECT_TRUE(rig.at("")->activeSelf());
  EXPECT_FLOAT_EQ(rig.at("/Panel/B2")->localScale().x, 0);
  EXPECT_NEAR(rig.alpha(rig.at("/Dim")), 0.8f, 1e-4) << "the dimming waits for the panel to leave";
  for (int i = 0; i < 24; ++i) rig.engine.frame();  // 0.8 s
  GameObject* p = rig.at("/Panel");
  EXPECT_FALSE(rig.at("")->activeSelf());
  EXPECT_FALSE(p->activeSelf());
  // The panel has to end exactly in the pose from which it enters, since the next opening moves on
  // from wherever it was left.
  EXPECT_NEAR(rig.anchored(p).x, 1247, 1e-3);
  EXPECT_NEAR(rig.anchored(p).y, 476, 1e-3);
  EXPECT_NEAR(p->localScale().x, 0.76f, 1e-5);
  EXPECT_NEAR(p->localRotation(), -21, 1e-4);
  EXPECT_NEAR(rig.alpha(rig.at("/Dim")), 0, 1e-4);

  // Opened again, it flies in from there.
  rig.at("")->setActive(true);
  for (int i = 0; i < 72; ++i) rig.engine.frame();
  EXPECT_NEAR(rig.anchored(p).x, 0, 1e-3);
  EXPECT_FLOAT_EQ(rig.at("/Panel/B4")->localScale().x, 1);
}

TEST(SelectionScene, AnEarlyCloseKeepsTheButtonsFromGrowingAndEmptyListsWork) {
  PanelRig rig;
  rig.at("")->setActive(true);
  // The buttons are due from 0.7 s on, so at this point their growth is still ahead, and the close
  // has to keep it from happening.
  for (int i = 0; i < 18; ++i) rig.engine.frame();  // 0.3 s into the opening
  Behaviour::sendMessage(rig.at(""), "CrossClick");
  for (int i = 0; i < 60; ++i) {
    rig.engine.frame();
    // Checked in every frame, since a button that grew and shrank again would not show at the end.
    for (int b = 0; b < 5; ++b) ASSERT_FLOAT_EQ(rig.at("/Panel/B" + std::to_string(b))->localScale().x, 0);
  }
  EXPECT_FALSE(rig.at("")->activeSelf());

  // A menu without buttons or dimming: opening and closing must work with nothing in the lists.
  GameObject* bare = rig.engine.findPath("/Canvas/Bare");
  bare->setActive(true);
  for (int i = 0; i < 60; ++i) rig.engine.frame();
  EXPECT_NEAR(bare->find("Panel")->get<RectTransform>()->anchoredPos.x, 0, 1e-3);
  Behaviour::sendMessage(bare, "CrossClick");
  for (int i = 0; i < 60; ++i) rig.engine.frame();
  EXPECT_FALSE(bare->activeSelf());
}

// --- the real selection screens -----------------------------------------------------------

namespace {

const std::string kContent = BIMZEL_BUILD_DIR "/content";

// The app's own content, run as the headless runner does, with every event kept.
struct AppRig {
  // The recorder outlives the engine and the runner, because members are destroyed in reverse
  // order.
  test::FrameRecorder rec;
  std::unique_ptr<Engine> engine;
  std::unique_ptr<Runner> runner;

  AppRig() {
    // These statics carry news from one screen to the next and survive an engine, so each rig
    // starts them from the state of a fresh run.
    FunctionCaller::isFromGamePlay = false;
    mainmenuclick::checkGo = false;
    Loadscene::levelloaded = 0;
    SwipeBgIn::isplayedAnim = false;
    SelectionSetter::isback = false;
    engine = std::make_unique<Engine>(test::contentConfig());
    rec.engine = engine.get();
    RunOptions o;
    o.headless = true;
    o.contentDir = kContent;
    runner = std::make_unique<Runner>(*engine, o);
  }
  ~AppRig() {
    // The runner was given a reference to the engine, so it goes first.
    runner.reset();
    rec.engine = nullptr;  // what the engine says while it goes has no frame
    engine.reset();
  }
  void script(const std::string& text) { EXPECT_EQ(test::runScript(*runner, text), 0) << text; }
  // The clips an object has played since the last clear(), in order. Comparing the whole list also
  // catches a clip that is played twice.
  std::vector<std::string> clips(const std::string& object) const {
    std::vector<std::string> out;
    for (auto& e : rec.of("audio"))
      if (e.fields["object"] == object) out.push_back(e.fields["clip"]);
    return out;
  }
  // The title animation has two resting states: "selectiontextup" for the page shown and
  // "selectiontext" for the others.
  std::string state(const std::string& page) {
    return engine->findPath("/Games/View/Content/" + page + "/Title")->get<Animator>()->currentStateName();
  }
  SelectionRotator* rotator() { return engine->findPath("/Games/Titles")->get<SelectionRotator>(); }
  void clear() { rec.clear(); }
};

}  // namespace

TEST(SelectionRotator, OpensOnThePageOfLevelloadedAndSpeaksIt) {
  struct Case {
    int page;
    const char* game;
  };
  for (const Case& c : {Case{0, "train"}, Case{3, "toys"}, Case{15, "lullabies"}}) {
    AppRig app;
    // As a page button of the scene data would send it.
    ASSERT_EQ(app.engine->loadSceneNow("Selection screen"), "");
    // The message stores the page, and the second loading has to open on it. The first loading is
    // there to provide the object that takes the message.
    Behaviour::sendMessage(app.engine->findPath("/Games/PageMemory"), "BAckTo", c.page);
    app.clear();
    ASSERT_EQ(app.engine->loadSceneNow("Selection screen"), "");
    app.engine->frame();
    EXPECT_EQ(app.state(c.game), "selectiontextup") << c.game;
    // A title that is not the one shown must be down: truck when train itself is the page, train
    // otherwise.
    EXPECT_EQ(app.state(c.page == 0 ? "truck" : "train"), "selectiontext");
    EXPECT_EQ(app.clips("/Games/Voice"), std::vector<std::string>{std::string("voice/en/") + c.game});
    EXPECT_EQ(app.engine->findPath("/Games/View")->get<PageView>()->currentPage, c.page);
    // Pages are 12 units wide here, so page 3 stands at -36 and page 15 at -180.
    EXPECT_NEAR(app.engine->findPath("/Games/View/Content")->localPosition().x, -12.0f * float(c.page), 1e-3);
  }
}

TEST(SelectionRotator, TargetedPanelLowersTheOldTitleRaisesTheNewAndSpeaksIt) {
  AppRig app;
  ASSERT_EQ(app.engine->loadSceneNow("Selection screen"), "");
  app.engine->frame();
  app.clear();
  // Called as the page view would, with the new page first and the old one second. The wait gives
  // both title animations time to finish.
  app.rotator()->TargetedPanel(2, 0);
  app.script("wait 0.6");
  EXPECT_EQ(app.state("train"), "selectiontext");
  EXPECT_EQ(app.state("cart"), "selectiontextup");
  EXPECT_EQ(app.state("truck"), "selectiontext");
  EXPECT_EQ(app.clips("/Games/Voice"), std::vector<std::string>{"voice/en/cart"});
  // The raised title stands higher and larger than one at rest.
  GameObject* up = app.engine->findPath("/Games/View/Content/cart/Title/Text");
  GameObject* rest = app.engine->findPath("/Games/View/Content/train/Title/Text");
  EXPECT_GT(up->localPosition().y, rest->localPosition().y + 0.3f);
  EXPECT_GT(up->localScale().x, rest->localScale().x);

  // In Arabic the same page speaks its Arabic name.
  settings().setInt("language", 2);
  app.clear();
  app.rotator()->TargetedPanel(5, 2);
  // Removed before the check, so that a failure cannot leave the setting to other tests. The clip
  // was chosen inside the call above, so this comes late enough.
  settings().deleteKey("language");
  EXPECT_EQ(app.clips("/Games/Voice"), std::vector<std::string>{"voice/ar/clock"});
}

TEST(SelectionRotator, SwipingThePagesSpeaksEachNameAndPlaysTheSwipeSounds) {
  AppRig app;
  app.script(
      "open Selection screen\n"
      "tap /Home/StartFigure\n"
      "wait 1.1\n");
  app.clear();
  // A slow drag across three pages: each page is spoken as it settles under the finger.
  app.script("drag 9 -9.6 -9 -9.6 2.5\nwait 0.6\n");
  EXPECT_EQ(app.clips("/Games/Voice"), (std::vector<std::string>{"voice/en/truck", "voice/en/cart"}));
  EXPECT_EQ(app.engine->findPath("/Games/View")->get<PageView>()->currentPage, 2);
  EXPECT_EQ(app.state("cart"), "selectiontextup");
  EXPECT_EQ(app.state("truck"), "selectiontext");
  EXPECT_EQ(app.state("train"), "selectiontext");
  EXPECT_EQ(Loadscene::levelloaded, 2) << "the page shown is remembered for the way back";
  // The first scroll event of the screen is silent; then one swipe sound for the whole drag,
  // not one per frame.
  EXPECT_EQ(app.clips("/Games/Titles"), std::vector<std::string>{"sounds/move"});

  app.clear();
  // One page of 12 units backwards, fast: the other swipe sound plays, and the one name spoken is
  // that of the page returned to.
  app.script("drag -6 -9.6 6 -9.6 0.3\nwait 0.6\n");
  EXPECT_EQ(app.clips("/Games/Titles"), std::vector<std::string>{"sounds/move1"})
      << "towards larger x: right";
  EXPECT_EQ(app.clips("/Games/Voice"), std::vector<std::string>{"voice/en/truck"});
}

TEST(SelectionRotator, TheFirstLiveControllerKeepsTheInstance) {
  AppRig app;
  ASSERT_EQ(app.engine->loadSceneNow("Selection screen"), "");
  SelectionRotator* first = app.rotator();
  EXPECT_EQ(SelectionRotator::instance.get(), first);
  // A second controller in the same scene does not take over.
  GameObject* extra = app.engine->createObject("Extra");
  extra->add<SelectionRotator>();
  EXPECT_EQ(SelectionRotator::instance.get(), first);
  // Once its scene is gone, the next one created takes over.
  ASSERT_EQ(app.engine->loadSceneNow("bimzelSelection"), "");
  EXPECT_EQ(SelectionRotator::instance.get(), app.rotator());
  EXPECT_NE(app.rotator(), nullptr);
}

// --- coming back from a game -------------------------------------------------------------

TEST(SnapToSelection, OpensOnTheGamesViewOnlyAfterAGame) {
  AppRig app;
  ASSERT_EQ(app.engine->loadSceneNow("bimzelSelection"), "");
  app.engine->frame();
  // Height 0 is the home view and -9.6 the games view below it; which one the camera shows is all
  // this test looks at.
  EXPECT_FLOAT_EQ(app.engine->findPath("/Main Camera")->position().y, 0) << "not from a game";

  FunctionCaller::isFromGamePlay = true;
  ASSERT_EQ(app.engine->loadSceneNow("bimzelSelection"), "");
  app.engine->frame();
  EXPECT_FLOAT_EQ(app.engine->findPath("/Main Camera")->position().y, -9.6f) << "in the first frame";
  // The flag is used up by the opening, and so the next one starts at home again.
  EXPECT_FALSE(FunctionCaller::isFromGamePlay);

  ASSERT_EQ(app.engine->loadSceneNow("bimzelSelection 1"), "");
  app.engine->frame();
  EXPECT_FLOAT_EQ(app.engine->findPath("/Main Camera")->position().y, 0)
      << "a second opening, no game between";
}

TEST(CheckPlayAnim, PlaysTheEntryAnimationOnceAfterTheSwipeIn) {
  AppRig app;
  SwipeBgIn::isplayedAnim = true;
  ASSERT_EQ(app.engine->loadSceneNow("Mini Games"), "");
  app.engine->frame();
  EXPECT_TRUE(app.engine->findPath("/Welcome")->activeSelf());
  // Cleared as soon as the animation starts, which is why the second loading below does not show
  // it.
  EXPECT_FALSE(SwipeBgIn::isplayedAnim);
  app.script("wait 4.2");
  EXPECT_FALSE(app.engine->findPath("/Welcome")->activeSelf()) << "the balloons are gone";

  ASSERT_EQ(app.engine->loadSceneNow("Mini Games"), "");
  app.engine->frame();
  EXPECT_FALSE(app.engine->findPath("/Welcome")->activeSelf());
}

TEST(SelectionScreen, AGameThatIsNotThereAnswersWithTheWrongSoundAndStays) {
  // Games arrive one by one: take a page whose scene is not there yet.
  const char* games[] = {"train", "truck", "cart", "toys",     "shapes", "clock",    "feeding", "birds",
                         "boat",  "box",   "sea",  "treasure", "fruits", "balloons", "piano",   "lullabies"};
  AppRig app;
  // The first page whose scene does not exist; -1 when all do, and then there is nothing to test.
  int page = -1;
  for (int i = 0; i < 16 && page < 0; ++i)
    if (!sceneExists(games[i])) page = i;
  if (page < 0) GTEST_SKIP() << "every game scene is there";
  const std::string game = games[page];
  app.script("open Selection screen\ntap /Home/StartFigure\nwait 1.1\n");
  // Brings the page's button on screen, so that the tap can land on it.
  app.engine->findPath("/Games/View")->get<PageView>()->goToPage(page, false);
  app.clear();
  app.script("tap /Games/View/Content/" + game + "/Play\nwait 0.3\n");
  ASSERT_NE(app.engine->activeScene(), nullptr);
  EXPECT_EQ(app.engine->activeScene()->name(), "Selection screen");
  // The name is searched in quotes, so that a longer name containing it does not count.
  EXPECT_EQ(app.rec.logsMentioning("\"" + game + "\""), 1) << game;
  const auto sounds = app.rec.of("sound");
  EXPECT_TRUE(std::any_of(sounds.begin(), sounds.end(), [](const test::FrameEvent& e) {
    return e.fields.value("name", "") == "wrongEffect";
  }));
  // No game was opened, so the selection screen must not believe that the player is coming back
  // from one.
  EXPECT_FALSE(FunctionCaller::isFromGamePlay);
  EXPECT_FLOAT_EQ(app.engine->findPath("/Main Camera")->position().y, -9.6f);
}

TEST(SelectionScreen, EveryButtonIsAtLeastTwentyMillimetresWide) {
  // 20 mm on a 10-inch 1920x1080 screen is about 170 px: 1.7 world units at the default camera.
  AppRig app;
  for (const char* scene :
       {"Selection screen", "2Selection screen", "bimzelSelection", "bimzelSelection 1", "Mini Games"}) {
    ASSERT_EQ(app.engine->loadSceneNow(scene), "") << scene;
    // The shared canvas is added to each scene, so its buttons are measured as well.
    app.engine->instantiate("Canvas");
    int buttons = 0;
    std::function<void(GameObject*)> walk = [&](GameObject* o) {
      const bool tappable = o->getBehaviour("ButtonClicked") || o->getBehaviour("Loadscene") ||
                            o->getBehaviour("soundBtn") || o->getBehaviour("mainmenuclick");
      auto* box = o->get<BoxCollider2D>();
      if (tappable && box) {
        ++buttons;
        // The scale with all parents included, since that gives the size on screen. The absolute
        // value is for mirrored objects, whose scale is negative.
        Vec3 s = o->lossyScale();
        EXPECT_GE(std::min(box->size.x * std::fabs(s.x), box->size.y * std::fabs(s.y)), 1.7f - 1e-4f)
            << scene << ": " << o->path();
      }
      for (auto& c : o->children()) walk(c.get());
    };
    for (GameObject* r : app.engine->roots()) walk(r);
    // Guards the walk itself: if it found no buttons, the size checks would pass without having
    // tested anything.
    EXPECT_GT(buttons, 10) << scene;
  }
}

}  // namespace bz
