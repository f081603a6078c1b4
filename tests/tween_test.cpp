#include "platform/tween.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/graphic_props.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/registry.h"
#include "tests/test_support.h"

namespace bz {

// A stand-in for a sprite renderer: something with a colour.
class TweenSwatch : public Behaviour, public ColorProperty {
  BZ_BEHAVIOUR(TweenSwatch, Behaviour)
 public:
  Color c;
  Color color() const override { return c; }
  void setColor(Color v) override { c = v; }
};
BZ_REGISTER(TweenSwatch) {}

namespace {

struct TweenFixture {
  test::LogCapture log;
  Engine engine{EngineConfig{}};
  Tweens& tw = engine.service<Tweens>();
  GameObject* a = engine.createObject("A");
  GameObject* b = engine.createObject("B");

  // Advances the tweens alone by n steps of dt.
  void step(int n, double dt) {
    for (int i = 0; i < n; ++i) tw.update(dt);
  }
};

float x(GameObject* o) { return o->position().x; }

TEST(TweenLoops, RestartYoyoAndEndlessLandOnTime) {
  struct Case {
    const char* name;
    int loops;
    LoopType type;
    int steps;  // of 0.3 s
    float wantX;
    int wantSteps, wantCompletes;
    bool active;
  };
  // A linear move of 0 -> 10 over 1 s; 0.3 s steps never land on a pass boundary.
  const std::vector<Case> cases = {
      {"restart, second pass", 2, LoopType::Restart, 4, 2, 1, 0, true},      // 1.2 s: 0.2 into pass 2
      {"restart, done", 2, LoopType::Restart, 7, 10, 1, 1, false},           // ends at 2.0, held at the end
      {"yoyo, coming back", 2, LoopType::Yoyo, 6, 2, 1, 0, true},            // 1.8 s: 0.8 of the way back
      {"yoyo, done at the start", 2, LoopType::Yoyo, 7, 0, 1, 1, false},     // ends exactly at 2.0
      {"endless yoyo keeps going", -1, LoopType::Yoyo, 35, 5, 10, 0, true},  // 10.5 s: 0.5 into pass 11
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TweenFixture f;
    int stepped = 0, completed = 0;
    TweenHandle h = f.tw.move(f.a, {10, 0, 0}, 1)
                        .setEase(Ease::linear)
                        .setLoops(c.loops, c.type)
                        .onStepComplete([&] { ++stepped; })
                        .onComplete([&] { ++completed; });
    f.step(c.steps, 0.3);
    EXPECT_NEAR(x(f.a), c.wantX, 1e-4);
    EXPECT_EQ(stepped, c.wantSteps);
    EXPECT_EQ(completed, c.wantCompletes);
    EXPECT_EQ(h.isActive(), c.active);
  }

  TweenFixture f;  // an endless loop only ends by a kill, without its callback
  bool completed = false;
  TweenHandle h = f.tw.scale(f.a, 2, 0.5f).setLoops(-1, LoopType::Yoyo).onComplete([&] { completed = true; });
  f.step(100, 0.1);
  ASSERT_TRUE(h.isActive());
  h.kill();
  Vec3 held = f.a->localScale();
  f.step(5, 0.1);
  EXPECT_FALSE(h.isActive());
  EXPECT_FALSE(completed);
  EXPECT_EQ(f.a->localScale(), held);
  EXPECT_EQ(f.tw.count(), 0u);

  int passes = 0;  // an endless loop of zero length makes one pass a frame
  f.tw.moveX(f.b, 1, 0).setLoops(-1).onStepComplete([&] { ++passes; });
  f.tw.scale(f.b, 2, 0).setLoops(-1).onStepComplete([&] { ++passes; });
  f.step(5, 0.1);
  EXPECT_EQ(passes, 10);
}

TEST(TweenTakeover, TheNewerTweenOfAPropertyWins) {
  TweenFixture f;
  std::vector<std::string> done;
  f.tw.move(f.a, {10, 0, 0}, 1).onComplete([&] { done.push_back("first"); });
  f.step(5, 0.1);
  f.tw.move(f.a, {0, 5, 0}, 1).setEase(Ease::linear).onComplete([&] { done.push_back("second"); });
  f.step(1, 0.25);
  Vec3 mid = f.a->position();
  EXPECT_GT(mid.x, 0);  // the second move starts where the first left the object
  EXPECT_NEAR(mid.y, 1.25f, 1e-4);
  f.step(8, 0.1);
  EXPECT_EQ(done, (std::vector<std::string>{"second"}));
  EXPECT_NEAR(f.a->position().x, 0, 1e-4);
  EXPECT_NEAR(f.a->position().y, 5, 1e-4);

  // Different axes and different properties do not take over from each other.
  f.tw.moveX(f.b, 3, 0.5f);
  f.tw.moveY(f.b, 4, 1);
  f.tw.scale(f.b, 2, 1);
  EXPECT_EQ(f.tw.count(f.b), 3u);
  f.step(20, 0.1);
  EXPECT_EQ(f.b->position(), (Vec3{3, 4, 0}));
  EXPECT_EQ(f.b->localScale(), (Vec3{2, 2, 2}));

  // A delayed tween takes over only once it starts: a move that ends before stays whole.
  f.tw.moveX(f.b, -1, 0.2f).onComplete([&] { done.push_back("short"); });
  f.tw.moveX(f.b, 7, 0.2f).setDelay(0.5f);
  f.step(4, 0.1);
  EXPECT_NEAR(x(f.b), -1, 1e-4);
  f.step(4, 0.1);
  EXPECT_NEAR(x(f.b), 7, 1e-4);
  // Newer and delayed: takes over when it starts. Older and delayed: dropped.
  f.tw.moveX(f.b, 2, 1).onComplete([&] { done.push_back("cut"); });
  f.tw.moveX(f.b, 9, 0.2f).setDelay(0.3f);
  f.step(5, 0.1);
  EXPECT_NEAR(x(f.b), 9, 1e-4);
  f.tw.moveX(f.b, -1, 0.2f).setDelay(0.3f).onComplete([&] { done.push_back("dropped"); });
  f.tw.moveX(f.b, 5, 1);
  f.step(10, 0.1);
  EXPECT_NEAR(x(f.b), 5, 1e-4);
  EXPECT_EQ(done, (std::vector<std::string>{"second", "short"}));
}

TEST(TweenControl, PauseResumeKillAndComplete) {
  TweenFixture f;
  int completed = 0;
  f.tw.move(f.a, {10, 0, 0}, 1).setEase(Ease::linear).onComplete([&] { ++completed; });
  f.step(3, 0.1);
  f.tw.pause(f.a);
  f.step(10, 0.1);
  EXPECT_NEAR(x(f.a), 3, 1e-4);
  EXPECT_TRUE(f.tw.isTweening(f.a));  // paused tweens still count
  f.tw.resume(f.a);
  f.step(6, 0.1);
  EXPECT_NEAR(x(f.a), 9, 1e-4);
  EXPECT_EQ(completed, 0);
  f.step(1, 0.1);
  EXPECT_EQ(completed, 1);

  // kill(obj, true): every tween of the object jumps to its end and runs its callback;
  // a 2-pass yoyo ends where it started. kill(obj): no callbacks.
  f.a->setPosition({0, 0, 0});
  f.tw.move(f.a, {4, 0, 0}, 1).setLoops(2, LoopType::Yoyo).onComplete([&] { ++completed; });
  f.tw.rotate(f.a, 90, 1).setDelay(5).onComplete([&] { ++completed; });
  TweenHandle other = f.tw.scale(f.b, 3, 1).onComplete([&] { completed += 100; });
  f.step(2, 0.1);
  f.tw.kill(f.a, true);
  EXPECT_EQ(completed, 3);
  EXPECT_NEAR(x(f.a), 0, 1e-4);
  EXPECT_NEAR(f.a->rotation(), 90, 1e-4);
  EXPECT_FALSE(f.tw.isTweening(f.a));
  f.tw.kill(f.b);
  EXPECT_FALSE(other.isActive());
  f.step(20, 0.1);
  EXPECT_EQ(completed, 3);

  // Handles: complete() and a stale handle after its slot is reused.
  TweenHandle h = f.tw.moveY(f.a, 2, 1);
  h.complete();
  EXPECT_NEAR(f.a->position().y, 2, 1e-4);
  f.step(1, 0.1);
  TweenHandle reuse = f.tw.moveY(f.b, 1, 1);
  h.kill();  // must not touch the new tween
  EXPECT_TRUE(reuse.isActive());
}

TEST(TweenTargets, AGoneObjectEndsItsTweensSilently) {
  TweenFixture f;
  bool called = false;
  f.tw.move(f.a, {10, 0, 0}, 1).onComplete([&] { called = true; });
  f.tw.fade(f.a, 0, 1).onComplete([&] { called = true; });  // no colour: one log line
  f.tw.value(f.a, 0, 1, 1, [&](float) {}).onComplete([&] { called = true; });
  f.step(3, 0.1);
  ASSERT_EQ(f.log.lines.size(), 1u);
  EXPECT_NE(f.log.lines[0].find("/A"), std::string::npos);
  f.engine.destroy(f.a);
  f.engine.frame();
  f.step(20, 0.1);
  EXPECT_FALSE(called);
  EXPECT_EQ(f.tw.count(), 0u);

  // A colour tween whose renderer is removed mid-way stops too.
  auto* sw = f.b->add<TweenSwatch>();
  sw->c = {1, 0, 0, 1};
  f.tw.color(f.b, {0, 0, 1, 1}, 1).setEase(Ease::linear);
  f.step(5, 0.1);
  EXPECT_NEAR(sw->c.r, 0.5f, 1e-4);
  EXPECT_NEAR(sw->c.b, 0.5f, 1e-4);
  f.tw.fade(f.b, 0.2f, 1).setEase(Ease::linear);  // takes the colour over
  f.step(10, 0.1);
  EXPECT_NEAR(sw->c.a, 0.2f, 1e-4);
  EXPECT_NEAR(sw->c.r, 0.5f, 1e-4);
}

TEST(TweenCallbacks, ACallbackMayDestroyItsObjectAndStartTweens) {
  TweenFixture f;
  bool lateCalled = false, ownCalled = false;
  TweenHandle late;
  f.tw.move(f.a, {1, 0, 0}, 0.3f).onComplete([&] {
    f.engine.destroy(f.a);
    f.tw.move(f.a, {5, 5, 0}, 0.1f).onComplete([&] { ownCalled = true; });  // on a dying object
    f.tw.move(f.b, {2, 0, 0}, 0.2f).setEase(Ease::linear).onComplete([&] { lateCalled = true; });
    late.kill();
  });
  late = f.tw.scale(f.b, 3, 5);
  for (int i = 0; i < 40; ++i) f.engine.frame();
  EXPECT_FALSE(ownCalled);
  EXPECT_TRUE(lateCalled);
  EXPECT_NEAR(x(f.b), 2, 1e-4);
  EXPECT_FALSE(late.isActive());
  EXPECT_EQ(f.engine.findPath("/A"), nullptr);

  // An exception in a callback is a crash line, and the service goes on.
  f.tw.call(f.b, 0.1f, [] { throw std::runtime_error("boom"); });
  f.tw.moveY(f.b, 1, 0.2f);
  f.step(5, 0.1);
  EXPECT_TRUE(f.engine.hadCrash());
  ASSERT_FALSE(f.log.lines.empty());
  EXPECT_NE(f.log.lines.back().find("crash"), std::string::npos);
  EXPECT_NE(f.log.lines.back().find("boom"), std::string::npos);
  EXPECT_NEAR(f.b->position().y, 1, 1e-4);
}

TEST(TweenTiming, DelaysAndChainsLandExactlyOnTime) {
  TweenFixture f;
  // A chain of four 0.25 s calls ends at 1.0 s; with 0.3 s steps it must be seen at 1.2 s, not
  // a step later for each link.
  int links = 0;
  std::function<void()> next = [&] {
    if (++links < 4) f.tw.call(nullptr, 0.25f, next);
  };
  f.tw.call(nullptr, 0.25f, next);
  f.step(3, 0.3);
  EXPECT_EQ(links, 3);
  f.step(1, 0.3);
  EXPECT_EQ(links, 4);

  // Start values are read after the delay: the second move starts where the first ended.
  f.tw.moveX(f.a, 4, 0.5f).setEase(Ease::linear);
  TweenHandle second = f.tw.moveY(f.a, 2, 0.5f).setDelay(0.7f).setEase(Ease::linear);
  f.tw.move(f.b, {0, 0, 0}, 0.2f).onComplete([&] {
    // made inside a callback at 0.2 s of a 0.3 s step: 0.1 s is credited
    f.tw.moveX(f.b, 6, 0.6f).setEase(Ease::linear);
  });
  f.step(2, 0.3);                // 0.6 s
  EXPECT_NEAR(x(f.b), 4, 1e-4);  // 0.4 of 0.6 s, not 0.3
  f.step(1, 0.3);                // 0.9 s
  EXPECT_NEAR(f.a->position().x, 4, 1e-4);
  EXPECT_NEAR(f.a->position().y, 0.8f, 1e-4);  // 0.2 s into the second move
  EXPECT_TRUE(second.isActive());

  // Speed-based: 2 units per second over a distance of 4 units takes 2 s.
  f.a->setPosition({0, 0, 0});
  bool done = false;
  f.tw.moveX(f.a, 4, 2).setSpeedBased().setEase(Ease::linear).onComplete([&] { done = true; });
  f.step(19, 0.1);
  EXPECT_FALSE(done);
  EXPECT_NEAR(x(f.a), 3.8f, 1e-4);
  f.step(1, 0.1);
  EXPECT_TRUE(done);

  // Relative: the target is an offset from where the tween starts.
  f.tw.rotateLocal(f.a, 720, 1).setRelative();
  f.a->setLocalRotation(30);
  f.step(11, 0.1);
  EXPECT_NEAR(f.a->localRotation(), 750, 1e-3);
}

TEST(TweenShapes, JumpPeaksAndLands) {
  TweenFixture f;
  f.a->setPosition({0, 1, 0});
  f.tw.jump(f.a, {4, 1, 0}, 2, 2, 1);
  float peak = -1e9f, peakX = 0, yAtHalf = 0;
  for (int i = 1; i <= 200; ++i) {
    f.tw.update(0.005);
    Vec3 p = f.a->position();
    if (p.y > peak) peak = p.y, peakX = p.x;
    if (i == 100) yAtHalf = p.y;
  }
  EXPECT_NEAR(peak, 3, 1e-3);     // 2 above the line from start to end
  EXPECT_NEAR(peakX, 1, 0.03);    // the first of two hops peaks a quarter of the way
  EXPECT_NEAR(yAtHalf, 1, 1e-4);  // touches down between the hops
  EXPECT_EQ(f.a->position(), (Vec3{4, 1, 0}));
}

TEST(TweenShapes, PunchesAndShakesComeBackToTheStart) {
  TweenFixture f;
  rng().seed(7);
  struct Case {
    const char* name;
    std::function<void(Tweens&, GameObject*)> start;
    std::function<float(GameObject*)> read;
    float base, wantMax, wantMin;  // extremes reached on the way (NaN: not checked)
  };
  const float nan = std::nanf("");
  const std::vector<Case> cases = {
      {"punch position",
       [](Tweens& t, GameObject* o) {
         t.punchPosition(o, {1, 0, 0}, 1, 5, 0.5f);
       },
       [](GameObject* o) { return o->localPosition().x; }, 2, 3, 2 - 0.5f * 0.8f},
      {"punch scale, no elasticity",
       [](Tweens& t, GameObject* o) {
         t.punchScale(o, {0.5f, 0.5f, 0}, 1, 4, 0);
       },
       [](GameObject* o) { return o->localScale().y; }, 1, 1.5f, 1},
      {"punch rotation", [](Tweens& t, GameObject* o) { t.punchRotation(o, 30, 0.5f, 1, 1); },
       [](GameObject* o) { return o->localRotation(); }, 10, 40, 10},
      {"shake position",
       [](Tweens& t, GameObject* o) {
         t.shakePosition(o, {0.3f, 0.3f, 0}, 1, 8, 1);
       },
       [](GameObject* o) { return o->localPosition().x; }, 2, nan, nan},
      {"shake rotation", [](Tweens& t, GameObject* o) { t.shakeRotation(o, 15, 1, 6, 0); },
       [](GameObject* o) { return o->localRotation(); }, 10, nan, nan},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* o = f.engine.createObject(c.name);
    o->setLocalPosition({2, 0, 0});
    o->setLocalRotation(10);
    c.start(f.tw, o);
    float lo = 1e9f, hi = -1e9f;
    bool moved = false;
    for (int i = 0; i < 400; ++i) {
      f.tw.update(0.0025);
      float v = c.read(o);
      lo = std::min(lo, v), hi = std::max(hi, v);
      moved = moved || std::fabs(v - c.base) > 1e-3f;
    }
    EXPECT_TRUE(moved);
    EXPECT_NEAR(c.read(o), c.base, 1e-5);
    if (!std::isnan(c.wantMax)) {
      EXPECT_NEAR(hi, c.wantMax, 2e-3);
    }
    if (!std::isnan(c.wantMin)) {
      EXPECT_NEAR(lo, c.wantMin, 2e-3);
    }
  }

  // A punch that takes over from a punch swings around the first one's base: no drift.
  GameObject* o = f.engine.createObject("tapped");
  for (int tap = 0; tap < 5; ++tap) {
    f.tw.punchScale(o, {0.3f, 0.3f, 0.3f}, 0.5f);
    f.step(3, 0.02);
  }
  f.step(50, 0.02);
  EXPECT_EQ(o->localScale(), Vec3::one());
}

}  // namespace
}  // namespace bz
