// The selection screen: the page view under a finger, its reports, and the behaviours that give
// the selection screens their motion and voice.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/page_view.h"
#include "platform/registry.h"

namespace bz {

// --- a page receiver that records what the view tells it ---------------------------

class SelPageProbe : public Behaviour, public PageReceiver {
  BZ_BEHAVIOUR(SelPageProbe, Behaviour)
 public:
  static int startAt;
  std::vector<std::pair<int, int>> reports;
  int scrolled = 0;
  void TargetedPanel(int val, int lastval) override { reports.push_back({val, lastval}); }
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
  Engine engine{EngineConfig{}};
  std::function<PageReceiver*()> saved;
  Ref<SelPageProbe> probe;
  std::vector<std::string> logs;
  EventSink savedSink;

  explicit PageRig(int startAt = 0) {
    SelPageProbe::startAt = startAt;
    savedSink = setEventSink([this](const std::string& ev, nlohmann::json f) {
      if (ev == "log") logs.push_back(f["text"]);
    });
    setLogToStderr(false);
    saved = setPageReceiverLookup([this]() -> PageReceiver* { return probe.get(); });
    EXPECT_EQ(engine.loadSceneFileNow(kFixtures + "/pages.json"), "");
    probe = engine.findPath("/Probe")->get<SelPageProbe>();
    engine.frame();
  }
  ~PageRig() {
    setPageReceiverLookup(saved);
    setEventSink(savedSink);
    setLogToStderr(true);
  }
  PageView& view() { return *engine.findPath("/View")->get<PageView>(); }
  float contentX() { return engine.findPath("/View/Content")->localPosition().x; }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.frame();
  }
  void seconds(double s) { frames(int(std::lround(s * engine.config().fps))); }
  Vec2 screen(float x, float y) { return Camera::main()->worldToScreen({x, y, 0}); }
  void feed(int finger, RawTouch::Kind kind, float x, float y = 0) {
    engine.service<Input>().feed({finger, kind, screen(x, y)});
  }
  // Finger 0 lands at `from`, moves evenly to `to` over `moveSeconds`, stays `holdSeconds`, lifts.
  void swipe(float from, float to, double moveSeconds, double holdSeconds = 0, float y = 0) {
    feed(0, RawTouch::Down, from, y);
    frames(1);
    int steps = std::max(1, int(std::lround(moveSeconds * engine.config().fps)));
    for (int s = 1; s <= steps; ++s) {
      feed(0, RawTouch::Move, from + (to - from) * float(s) / float(steps), y);
      frames(1);
    }
    seconds(holdSeconds);
    feed(0, RawTouch::Up, to, y);
    frames(1);
  }
};

}  // namespace

// --- the page view ----------------------------------------------------------------------

TEST(PageView, FollowsTheFingerOneToOneAndResistsPastTheEnds) {
  PageRig rig;
  rig.feed(0, RawTouch::Down, 3);
  rig.frames(1);
  rig.feed(0, RawTouch::Move, -1.5f);
  rig.frames(1);
  EXPECT_NEAR(rig.contentX(), -4.5f, 1e-4);
  rig.feed(0, RawTouch::Move, 5);
  rig.frames(1);
  EXPECT_NEAR(rig.contentX(), 2 * 0.3f, 1e-4) << "2 units past the first page, followed at 0.3";
  rig.feed(0, RawTouch::Up, 5);
  rig.seconds(0.5);
  EXPECT_NEAR(rig.contentX(), 0, 1e-4);
  EXPECT_EQ(rig.view().currentPage, 0);
}

TEST(PageView, ReleaseGoesToTheNearestPageOrFlingsOnePage) {
  struct Case {
    int startPage;
    float from, to;
    double moveSeconds, holdSeconds;
    int page;
    const char* what;
  };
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
    EXPECT_NEAR(rig.contentX(), -10.0f * float(c.page), 1e-3) << c.what;
  }
}

TEST(PageView, ReportsEachPageItSettlesOnWithThePreviousOne) {
  PageRig rig;
  rig.swipe(8, -19, 2.5, 0.2);  // 2.7 pages, slowly: the third is reached by easing
  rig.seconds(0.6);
  std::vector<std::pair<int, int>> want = {{1, 0}, {2, 1}, {3, 2}};
  EXPECT_EQ(rig.probe->reports, want);
  EXPECT_EQ(rig.view().currentPage, 3);

  // Passing near a page is not settling on it: 0.15 page off centre reports nothing.
  rig.probe->reports.clear();
  rig.feed(0, RawTouch::Down, 0);
  rig.frames(1);
  rig.feed(0, RawTouch::Move, 8.5f);
  rig.frames(1);
  rig.feed(0, RawTouch::Move, 1.5f);
  rig.frames(1);
  EXPECT_TRUE(rig.probe->reports.empty());
  rig.frames(6);
  rig.feed(0, RawTouch::Up, 1.5f);
  rig.seconds(0.6);
  EXPECT_TRUE(rig.probe->reports.empty());
  EXPECT_EQ(rig.view().currentPage, 3);
}

TEST(PageView, ReportsOnlyToAReceiverInItsOwnScene) {
  {
    PageRig rig;
    GameObject* elsewhere = rig.engine.createObject("Elsewhere");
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
  view->setActive(false);
  view->setActive(true);
  rig.frames(1);
  EXPECT_EQ(rig.view().currentPage, 1);
  EXPECT_NEAR(rig.contentX(), -10, 1e-4);
  EXPECT_TRUE(rig.probe->reports.empty());

  SelPageProbe::startAt = 9;
  view->setActive(false);
  view->setActive(true);
  EXPECT_EQ(rig.view().currentPage, 4) << "clamped to the last page";
  ASSERT_FALSE(rig.logs.empty());
  EXPECT_NE(rig.logs.back().find("start page 9"), std::string::npos) << rig.logs.back();

  rig.view().startPageFrom = "Nobody::here";
  rig.view().startPage = 2;
  view->setActive(false);
  view->setActive(true);
  EXPECT_EQ(rig.view().currentPage, 2);
  EXPECT_NE(rig.logs.back().find("Nobody::here"), std::string::npos) << rig.logs.back();
}

TEST(PageView, ScrollEventOnlyInFramesWhereAFingerMovedTheContent) {
  PageRig rig;
  rig.feed(0, RawTouch::Down, 2);
  rig.frames(3);  // landed and held: nothing moved
  EXPECT_EQ(rig.probe->scrolled, 0);
  for (int i = 1; i <= 4; ++i) {
    rig.feed(0, RawTouch::Move, 2.0f - float(i));
    rig.frames(1);
  }
  EXPECT_EQ(rig.probe->scrolled, 4);
  rig.frames(5);  // held still
  rig.feed(0, RawTouch::Up, -2);
  rig.seconds(0.6);  // eases back to page 0 by itself
  EXPECT_EQ(rig.probe->scrolled, 4);
  EXPECT_NEAR(rig.contentX(), 0, 1e-4);
}

TEST(PageView, IgnoresTouchesOutsideItsAreaAndOtherFingers) {
  PageRig rig;
  rig.swipe(6, -4, 0.2);  // at y = 0: inside
  rig.seconds(0.6);
  ASSERT_EQ(rig.view().currentPage, 1);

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
  EXPECT_FALSE(rig.view().isDragging());
  rig.feed(0, RawTouch::Move, 0, -2);
  rig.frames(1);
  EXPECT_NEAR(rig.contentX(), 0, 1e-4);
  Behaviour::sendMessage(rig.engine.findPath("/View"), "NextPage");
  rig.feed(0, RawTouch::Up, 0, -2);
  rig.seconds(0.6);
  EXPECT_EQ(rig.view().currentPage, 1);
  EXPECT_EQ(rig.probe->reports, (std::vector<std::pair<int, int>>{{1, 0}}));

  // Landing on a collider of a page (its play button) still drags the pages.
  Behaviour::sendMessage(rig.engine.findPath("/View"), "PreviousPage");
  rig.seconds(0.6);
  ASSERT_EQ(rig.view().currentPage, 0);
  rig.swipe(0.5f, -5.5f, 0.2, 0, -2);
  rig.seconds(0.6);
  EXPECT_EQ(rig.view().currentPage, 1);
}

TEST(PageView, AFingerCatchesTheContentWhileItEases) {
  PageRig rig;
  rig.swipe(5, 1, 0.1);  // flick: easing towards page 1
  rig.frames(6);
  float caught = rig.contentX();
  ASSERT_LT(caught, -4);
  ASSERT_GT(caught, -9.9f);
  rig.feed(0, RawTouch::Down, 0);
  rig.frames(1);
  EXPECT_NEAR(rig.contentX(), caught, 0.4f) << "held where the finger caught it";
  float held = rig.contentX();
  rig.frames(10);
  EXPECT_NEAR(rig.contentX(), held, 1e-4);
  rig.feed(0, RawTouch::Up, 0);
  rig.seconds(0.6);
  EXPECT_EQ(rig.view().currentPage, std::abs(held) > 5 ? 1 : 0);
}

}  // namespace bz
