#include "platform/animation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/automation.h"
#include "platform/graphic_props.h"
#include "platform/log.h"
#include "tests/test_support.h"

namespace bz {

// Hears the critter's animation events.
class AnimEar : public Behaviour {
  BZ_BEHAVIOUR(AnimEar, Behaviour)
 public:
  std::vector<std::string> heard;
  void Beat(int n) { heard.push_back("beat" + std::to_string(n)); }
  void Jumped(const std::string& how) { heard.push_back("jumped " + how); }
  void Landed() { heard.push_back("landed"); }
};
BZ_REGISTER(AnimEar) {
  c.op("Beat", &AnimEar::Beat);
  c.op("Jumped", &AnimEar::Jumped);
  c.op("Landed", &AnimEar::Landed);
}

// A stand-in for a sprite renderer.
class AnimPaint : public Behaviour, public SpriteProperty, public ColorProperty {
  BZ_BEHAVIOUR(AnimPaint, Behaviour)
 public:
  std::string sprite;
  Color tint;
  std::string spriteName() const override { return sprite; }
  void setSpriteName(const std::string& n) override { sprite = n; }
  Color color() const override { return tint; }
  void setColor(Color c) override { tint = c; }
};
BZ_REGISTER(AnimPaint) { c.field("sprite", &AnimPaint::sprite); }

namespace {

struct Critter {
  test::LogCapture log;
  Engine engine{EngineConfig{}};
  GameObject* obj = nullptr;
  Animator* anim = nullptr;
  AnimEar* ear = nullptr;
  AnimPaint* hand = nullptr;
  GameObject* glow = nullptr;

  Critter() {
    std::string err = engine.loadSceneFileNow(BIMZEL_FIXTURES "/anim/critter_scene.json");
    EXPECT_EQ(err, "");
    obj = engine.findPath("/Critter");
    anim = obj->get<Animator>();
    ear = obj->get<AnimEar>();
    hand = engine.findPath("/Critter/Arm/Hand")->get<AnimPaint>();
    glow = engine.findPath("/Critter/Glow");
  }
  void step(int n, double dt) {
    for (int i = 0; i < n; ++i) engine.service<AnimationSystem>().update(dt);
  }
};

TEST(AnimEvents, FireOncePerPassWhateverTheStep) {
  struct Case {
    double dt;
    int steps;
    std::vector<std::string> want;  // events of a 1 s looping clip at 0, 0.5 and 1
  };
  const std::vector<std::string> two = {"beat0", "beat1", "beat2", "beat0", "beat1", "beat2", "beat0"};
  auto upTo = [&](std::vector<std::string> v, std::vector<std::string> more) {
    v.insert(v.end(), more.begin(), more.end());
    return v;
  };
  const std::vector<Case> cases = {
      {1.0 / 60, 200, upTo(two, {"beat1", "beat2", "beat0"})},  // 3.33 s
      {0.3, 11, upTo(two, {"beat1", "beat2", "beat0"})},        // 3.3 s
      {0.7, 4, upTo(two, {"beat1"})},                           // 2.8 s, over an event each step
      {2.5, 1, upTo(two, {"beat1"})},                           // 2.5 s in one step, ends on an event
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dt);
    Critter f;
    f.step(c.steps, c.dt);
    EXPECT_EQ(f.ear->heard, c.want);
  }

  // A clip that does not loop: its end event fires once, even while the state sits at the end.
  Critter f;
  f.anim->play("Hop");
  f.step(1, 0.3);
  EXPECT_EQ(f.ear->heard, (std::vector<std::string>{"jumped up"}));
  f.anim->play("Hop");  // restarts: the event at 0 fires again
  f.step(3, 0.3);
  EXPECT_EQ(f.ear->heard, (std::vector<std::string>{"jumped up", "jumped up", "landed", "beat0"}));
}

TEST(AnimTransitions, OnIntegersTriggersFlagsAndExitTime) {
  Critter f;
  EXPECT_EQ(f.anim->currentStateName(), "Idle");
  f.anim->setInteger("mood", 2);
  f.step(1, 0.1);
  EXPECT_EQ(f.anim->currentStateName(), "Walk");
  f.step(2, 0.1);  // state speed 2: 0.4 of the walk
  EXPECT_NEAR(f.obj->localRotation(), 12, 1e-3);
  EXPECT_NEAR(f.anim->normalizedTime(), 0.4f, 1e-5);
  f.step(1, 0.1);
  EXPECT_EQ(f.hand->sprite, "hand_closed");

  std::string err;
  Runner runner(f.engine, RunOptions{});
  EXPECT_EQ(runner.property("/Critter", "anim", &err), nlohmann::json("Walk"));

  f.anim->setInteger("mood", 0);
  f.step(1, 0.1);
  EXPECT_EQ(f.anim->currentStateName(), "Idle");

  // A trigger fires the transition from any state once, and is used up.
  f.anim->setTrigger("hop");
  EXPECT_TRUE(f.anim->getBool("hop"));
  f.step(1, 0.1);
  EXPECT_TRUE(f.anim->isPlaying("Hop"));
  EXPECT_FALSE(f.anim->getBool("hop"));
  // Exit time: the 0.5 s hop ends at 0.5 s and the idle goes on with the 0.1 s left over.
  f.step(4, 0.15);
  EXPECT_EQ(f.anim->currentStateName(), "Idle");
  EXPECT_NEAR(f.anim->normalizedTime(), 0.1f, 1e-4);
  f.anim->resetTrigger("hop");

  f.anim->setBool("sleepy", true);
  f.step(1, 0.1);
  EXPECT_EQ(f.anim->currentStateName(), "Nap");
  // A disabled animator neither advances nor touches the object.
  f.anim->play("Walk");
  f.anim->setEnabled(false);
  f.obj->setLocalRotation(77);
  f.step(5, 0.1);
  EXPECT_EQ(f.obj->localRotation(), 77);
  EXPECT_EQ(f.anim->normalizedTime(), 0);
  EXPECT_TRUE(f.log.lines.empty()) << f.log.lines.front();
}

TEST(AnimRebind, PutsEveryAnimatedPropertyBack) {
  Critter f;
  f.hand->tint = {1, 1, 1, 0.9f};
  f.step(3, 0.1);
  f.anim->setInteger("mood", 1);
  f.step(4, 0.1);  // walk: rotation and the hand's sprite
  f.anim->play("Hop");
  f.step(3, 0.1);  // hop: scale, the hand's alpha, the glow switched on
  ASSERT_NE(f.obj->localScale().x, 1);
  ASSERT_NE(f.obj->localRotation(), 0);
  ASSERT_TRUE(f.glow->activeSelf());
  ASSERT_EQ(f.hand->sprite, "hand_closed");
  ASSERT_LT(f.hand->tint.a, 0.9f);

  f.anim->rebind();
  EXPECT_EQ(f.obj->localPosition(), (Vec3{2, 3, 0}));
  EXPECT_EQ(f.obj->localScale(), Vec3::one());
  EXPECT_EQ(f.obj->localRotation(), 0);
  EXPECT_EQ(f.hand->sprite, "hand_open");
  EXPECT_EQ(f.hand->tint.a, 0.9f);
  EXPECT_FALSE(f.glow->activeSelf());
  EXPECT_EQ(f.anim->currentStateName(), "Idle");
  EXPECT_EQ(f.anim->getInteger("mood"), 0);

  // The originals are read again after a rebind.
  f.obj->setLocalRotation(45);
  f.anim->play("Walk");
  f.step(2, 0.1);
  f.anim->rebind();
  EXPECT_EQ(f.obj->localRotation(), 45);
}

TEST(AnimFiles, BadInputIsOneLineNamingFileAndLine) {
  Engine engine{EngineConfig{}};
  auto& sys = engine.service<AnimationSystem>();
  struct Case {
    const char* text;
    const char* want;  // in the error
  };
  const std::vector<Case> cases = {
      {"{\"states\": [{\"name\": \"A\"}],\n \"default\": \"B\"}", "x.json:2: no state \"B\""},
      {"{\"states\": [{\"name\": \"A\"}],\n \"transitions\": [{\"to\": \"A\",\n \"conditions\": [{\"param\": "
       "\"n\"}]}]}",
       "x.json:3: no parameter \"n\""},
      {"{\"states\": [{\"name\": \"A\"}, {\"name\": \"B\"}],\n \"transitions\": [{\"from\": \"A\", \"to\": "
       "\"B\"}]}",
       "x.json:2: a transition needs conditions"},
      {"{\"states\": [{\"name\": \"A\"}, {\"name\": \"B\"}],\n \"transitions\": [{\"from\": \"A\", \"to\": "
       "\"B\", \"hasExitTime\": 1}]}",
       "x.json:2: \"hasExitTime\" must be true or false"},
      {"{\"states\": [{\"name\": \"A\", \"clip\": {\"curves\": [\n{\"property\": \"colour\", \"keys\": [[0, "
       "1]]}]}}]}",
       "x.json:2: unknown property \"colour\""},
      {"{\"states\": [{\"name\": \"A\", \"clip\": {\"curves\": [{\"property\": \"position\",\n \"keys\": "
       "[[0, [1, 2]], "
       "[0.5, [1, 2, 3]]]}]}}]}",
       "x.json:2: every key of this curve has 2 numbers"},
      {"{\"states\": [{\"name\": \"A\", \"clip\": {\"curves\": [{\"property\": \"rotation\",\n \"keys\": "
       "[[1, 0], "
       "[0.5, 3]]}]}}]}",
       "x.json:2: key times must not go back"},
      {"{\"states\": [\n{\"name\": \"A\", \"sped\": 2}]}", "x.json:2: unknown key \"sped\""},
      {"{\"states\": [{\"name\": \"A\"}]\n,,}", "x.json:2: not valid JSON"},
      {"{\"states\": [{\"name\": \"A\", \"speed\": 1E999}]}",
       "x.json: not valid JSON (number overflow parsing '1E999')"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    EXPECT_EQ(sys.parseController(c.text, "x", "x.json", error), nullptr);
    EXPECT_NE(error.find(c.want), std::string::npos) << error;
  }

  // At run time: a missing controller and a curve whose object is missing each log one line,
  // and the game goes on.
  std::vector<std::string> logs;
  setEventSink([&](const std::string& ev, nlohmann::json j) {
    std::string text = j.value("text", "");
    if (ev == "log" && text.rfind("Animator", 0) == 0) logs.push_back(text);
  });
  GameObject* lost = engine.createObject("Lost");
  lost->add<Animator>()->setController("no_such_controller");
  sys.addDirectory(BIMZEL_FIXTURES "/anim");
  GameObject* bare = engine.createObject("Bare");  // no Arm/Hand, no Glow, no renderer
  Animator* a = bare->add<Animator>();
  a->setController("critter");
  a->play("Hop");
  for (int i = 0; i < 40; ++i) engine.frame();
  setEventSink(nullptr);
  ASSERT_EQ(logs.size(), 3u);
  EXPECT_NE(logs[0].find("/Lost"), std::string::npos);
  EXPECT_NE(logs[0].find("no_such_controller"), std::string::npos);
  EXPECT_NE(logs[1].find("\"Arm/Hand\""), std::string::npos);
  EXPECT_NE(logs[2].find("\"Glow\""), std::string::npos);
  EXPECT_EQ(a->currentStateName(), "Idle");
}

}  // namespace
}  // namespace bz
