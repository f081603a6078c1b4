// Engine core: lifecycle order, weak references, timed sequences, loads, scene-file errors.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/registry.h"
#include "platform/scene_file.h"
#include "tests/test_support.h"

namespace bz {

// --- test behaviours -----------------------------------------------------------------

std::vector<std::string> g_trace;

// Turns every lifecycle hook into a "tag:hook" entry in the global g_trace, so a test can check a
// whole run order by comparing one vector. Any change to when a hook adds its entry changes the
// expected vectors of the tests below.
class Tracer : public Behaviour {
  BZ_BEHAVIOUR(Tracer, Behaviour)
 public:
  std::string tag = "t";
  std::function<void(Tracer&)> onUpdate;  // set by tests
  std::function<void(Tracer&)> onAwake;
  ObjRef other;
  int hits = 0;
  bool survive = false;  // moves its object to the survivors in awake
  void Hit() { ++hits; }
  void HitInt(int v) { hits += v; }

 protected:
  // The entry is pushed before anything else, so hooks set off by onAwake, such as another
  // behaviour's awake, come after this one's "awake" in the trace.
  void awake() override {
    g_trace.push_back(tag + ":awake");
    if (survive) Engine::current()->dontDestroyOnLoad(&obj());
    if (onAwake) onAwake(*this);
  }
  void onEnable() override { g_trace.push_back(tag + ":enable"); }
  void start() override { g_trace.push_back(tag + ":start"); }
  // Pushes its entry before the callback for the same reason as awake: in "A:update", "B:awake"
  // the second entry comes from inside A's callback.
  void update() override {
    g_trace.push_back(tag + ":update");
    if (onUpdate) onUpdate(*this);
  }
  void onDisable() override { g_trace.push_back(tag + ":disable"); }
  void onDestroy() override { g_trace.push_back(tag + ":destroy"); }
};

// These names are the keys scene files use and the ops sendMessage looks up. The two callbacks
// have no entry, so a test can set them only from code, after the object exists.
BZ_REGISTER(Tracer) {
  c.field("tag", &Tracer::tag);
  c.field("other", &Tracer::other);
  c.field("hits", &Tracer::hits);
  c.field("survive", &Tracer::survive);
  c.op("Hit", &Tracer::Hit);
  c.op("HitInt", &Tracer::HitInt);
}

// Runs a timed sequence over waits and notes the engine time after each one. The sequence belongs
// to the object it runs on, so these tests can stop it by deactivating or destroying that object.
class Stepper : public Behaviour {
  BZ_BEHAVIOUR(Stepper, Behaviour)
 public:
  std::vector<float> waits;
  std::vector<double> times;  // when each step ran
  std::function<void(Stepper&, int)> atStep;
  // Set only when run() gets past its last wait; a sequence stopped on the way leaves it false.
  bool finished = false;
  void begin() { startSequence(run()); }

 private:
  // After atStep returns, the loop still reads waits before it suspends again. The behaviour must
  // therefore outlive the callback, even when the callback destroys its object or loads another
  // scene.
  Task run() {
    for (size_t i = 0; i < waits.size(); ++i) {
      co_await wait(waits[i]);
      times.push_back(Engine::current()->time());
      if (atStep) atStep(*this, int(i));
    }
    finished = true;
  }
};

BZ_REGISTER(Stepper) { c.field("waits", &Stepper::waits); }

// A static reference that outlives scenes, as game code keeps shared instances.
static ObjRef g_kept;
// Both handles keep their value from one test to the next, so a test has to assign them before it
// reads them.
static Ref<Tracer> g_keptTracer;

namespace {

using test::writeTemp;

// Two objects A (active) and B (inactive), each with a Tracer; A's child C.
const char* kTwo = R"({"format": 1, "objects": [
  {"name": "A", "behaviours": [{"class": "Tracer", "tag": "A"}],
   "children": [{"name": "C", "behaviours": [{"class": "Tracer", "tag": "C"}]}]},
  {"name": "B", "active": false, "behaviours": [{"class": "Tracer", "tag": "B"}]}
]})";

// Gives each test its own engine with a loaded scene. The trace is global and not part of the
// engine, so only the clear in the constructor separates one fixture's entries from the last
// one's.
struct Fixture {
  Engine engine;
  explicit Fixture(const char* scene = kTwo) {
    // Must come before the load, because loading already runs awake and enable, and tests read
    // those entries first.
    g_trace.clear();
    // EXPECT rather than ASSERT, since gtest's fatal checks cannot be used in a constructor. After
    // a failed load the test body still runs.
    std::string err = engine.loadSceneFileNow(writeTemp("two.json", scene));
    EXPECT_EQ(err, "");
  }
  // Dereferences the result of findPath at once, so the path must name an existing object. Use
  // obj() to check that something is absent, as it passes the null on.
  Tracer* tracer(const std::string& path) { return engine.findPath(path)->get<Tracer>(); }
  GameObject* obj(const std::string& path) { return engine.findPath(path); }
  // Empties the trace as it returns it, so each call yields only the hooks since the call before.
  std::vector<std::string> take() {
    auto t = g_trace;
    g_trace.clear();
    return t;
  }
};

}  // namespace

// --- lifecycle -----------------------------------------------------------------------

TEST(Lifecycle, OrderTable) {
  using V = std::vector<std::string>;
  struct Case {
    const char* name;
    std::function<void(Fixture&)> act;  // after the first frame
    V want;                             // trace of the act and the next frame
  };
  // Starts run ahead of all updates in a frame. B activated between frames therefore gives B:start
  // before A:update, while B activated inside A's update has missed that pass, and no B:start is
  // expected in the same frame.
  std::vector<Case> cases = {
      {"a frame", [](Fixture&) {}, V{"A:update", "C:update"}},
      {"activating B runs awake and enable at once, start next frame",
       [](Fixture& f) { f.obj("/B")->setActive(true); },
       V{"B:awake", "B:enable", "B:start", "A:update", "C:update", "B:update"}},
      {"deactivating a parent disables its children, top-down",
       [](Fixture& f) { f.obj("/A")->setActive(false); }, V{"A:disable", "C:disable"}},
      {"disabling a behaviour alone", [](Fixture& f) { f.tracer("/A")->setEnabled(false); },
       V{"A:disable", "C:update"}},
      {"A destroys C in its update: C gets no further hooks, then disable and destroy at the end",
       [](Fixture& f) { f.tracer("/A")->onUpdate = [](Tracer& t) { t.obj().findChild("C")->destroy(); }; },
       V{"A:update", "C:disable", "C:destroy"}},
      {"A re-enables C in its update: C's first update is next frame (no double press)",
       [](Fixture& f) {
         // C's own disable is part of the wanted trace. C comes after A in the update order, so
         // the frame would still reach it; the missing C:update shows that a behaviour enabled in
         // mid-frame waits.
         f.tracer("/A/C")->setEnabled(false);
         f.tracer("/A")->onUpdate = [](Tracer& t) {
           t.obj().findChild("C")->get<Tracer>()->setEnabled(true);
           t.onUpdate = nullptr;
         };
       },
       V{"C:disable", "A:update", "C:enable"}},
      {"A activates B in its update: B wakes inside the call, starts next frame",
       [](Fixture& f) {
         f.tracer("/A")->onUpdate = [](Tracer& t) {
           // findPath finds inactive objects as well, which is what lets A reach B here.
           Engine::current()->findPath("/B")->setActive(true);
           t.onUpdate = nullptr;
         };
       },
       V{"A:update", "B:awake", "B:enable", "C:update"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    // Each object wakes and enables before its child does. B is missing because an inactive object
    // does not wake on load.
    EXPECT_EQ(f.take(), (V{"A:awake", "A:enable", "C:awake", "C:enable"}));
    f.engine.frame();
    // Taking the trace here also removes the start hooks of A and C, so c.want holds only what the
    // act and the second frame add.
    EXPECT_EQ(f.take(), (V{"A:start", "C:start", "A:update", "C:update"}));
    c.act(f);
    f.engine.frame();
    EXPECT_EQ(f.take(), c.want);
  }
}

TEST(Lifecycle, DisabledBehaviourWakesButIsNotEnabledUntilSwitchedOn) {
  Fixture f(R"({"format": 1, "objects": [
    {"name": "A", "behaviours": [{"class": "Tracer", "tag": "A", "enabled": false}]}]})");
  // Waking depends on the object being active, enabling also on the behaviour's own switch. Here
  // only the first holds.
  EXPECT_EQ(f.take(), (std::vector<std::string>{"A:awake"}));
  f.engine.frame();
  EXPECT_TRUE(f.take().empty());
  f.tracer("/A")->setEnabled(true);
  f.engine.frame();
  EXPECT_EQ(f.take(), (std::vector<std::string>{"A:enable", "A:start", "A:update"}));
}

TEST(Lifecycle, AwakeThatDeactivatesItsOwnObjectSkipsEnable) {
  Fixture f(R"({"format": 1, "objects": [{"name": "A"}]})");
  GameObject* o = f.engine.createObject("Late");
  // With the object off, awake waits for the setActive(true) below, by which time tag and onAwake
  // are set.
  o->setActive(false);
  auto* t = o->add<Tracer>();
  t->tag = "L";
  t->onAwake = [](Tracer& self) { self.obj().setActive(false); };
  o->setActive(true);
  // No enable and no disable either: a behaviour that was never enabled has nothing to undo.
  EXPECT_EQ(f.take(), (std::vector<std::string>{"L:awake"}));
  // The inner setActive(false) wins although the outer setActive(true) is still running when it is
  // called.
  EXPECT_FALSE(o->activeInHierarchy());
}

TEST(Lifecycle, AwakeThatDisablesItsBehaviourSkipsEnable) {
  // B wakes inside A's awake, from the switch that turns it on, and turns itself off again.
  Fixture f(R"({"format": 1, "objects": [{"name": "A"}]})");
  GameObject* o = f.engine.createObject("Late");
  o->setActive(false);
  auto* a = o->add<Tracer>();
  a->tag = "A";
  auto* b = o->add<Tracer>();
  b->tag = "B";
  b->setEnabled(false);
  a->onAwake = [b](Tracer&) { b->setEnabled(true); };
  b->onAwake = [](Tracer& self) { self.setEnabled(false); };
  o->setActive(true);
  // B wakes once, ahead of A:enable, because it wakes inside A's awake. The rest of the activation
  // neither wakes it again nor enables it.
  EXPECT_EQ(f.take(), (std::vector<std::string>{"A:awake", "B:awake", "A:enable"}));
  EXPECT_FALSE(b->enabled());
}

TEST(Lifecycle, ARootThatMovesToTheSurvivorsInAwakeDoesNotSkipTheNext) {
  // S leaves the scene's roots while the load is still waking them. A walk over that list by plain
  // index would then step over N, which is why N's two hooks are checked.
  Fixture f(R"({"format": 1, "objects": [
    {"name": "S", "behaviours": [{"class": "Tracer", "tag": "S", "survive": true}]},
    {"name": "N", "behaviours": [{"class": "Tracer", "tag": "N"}]}]})");
  EXPECT_EQ(f.take(), (std::vector<std::string>{"S:awake", "S:enable", "N:awake", "N:enable"}));
  f.engine.loadSceneFileNow(writeTemp("next.json", R"({"format": 1, "objects": []})"));
  EXPECT_NE(f.obj("/S"), nullptr);  // survived
  EXPECT_EQ(f.obj("/N"), nullptr);
}

TEST(Lifecycle, UnloadDestroysAndMessagesReachEveryReceiver) {
  Fixture f;
  // The op is found by its registered name and the 3 goes to HitInt, so hits goes from 0 to 3.
  Behaviour::sendMessage(f.obj("/A"), "HitInt", 3);
  EXPECT_EQ(f.tracer("/A")->hits, 3);
  {
    test::LogCapture log;
    // With no receiver the call returns false and writes one line that names the op.
    EXPECT_FALSE(Behaviour::sendMessage(f.obj("/A"), "NoSuchOp"));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("NoSuchOp"), std::string::npos);
  }
  // Drops the hooks of the first load, so that t holds those of the unload alone.
  f.take();
  f.engine.loadSceneFileNow(writeTemp("empty.json", R"({"format": 1, "objects": []})"));
  auto t = f.take();
  // Awake-ed behaviours get onDestroy, active ones onDisable first; B never woke.
  EXPECT_EQ(t, (std::vector<std::string>{"A:disable", "C:disable", "A:destroy", "C:destroy"}));
}

// --- weak references ------------------------------------------------------------------

TEST(WeakRefs, ReadAsUnsetOnceTheTargetIsGone) {
  Fixture f;
  g_kept = f.obj("/A/C");
  g_keptTracer = f.tracer("/A");
  ASSERT_TRUE(g_kept);
  // The scene reference A.other set from a file resolves to the object...
  f.engine.loadSceneFileNow(writeTemp("ref.json", R"({"format": 1, "objects": [
    {"name": "X", "behaviours": [{"class": "Tracer", "other": "/Y/Z"}]},
    {"name": "Y", "children": [{"name": "Z"}]}]})"));
  // ...and the statics that pointed into the unloaded scene read as unset.
  EXPECT_FALSE(g_kept);
  EXPECT_EQ(g_keptTracer.get(), nullptr);
  Tracer* x = f.tracer("/X");
  // X stands before Y in the file, so "/Y/Z" can be resolved only after the objects that follow X
  // have been built.
  ASSERT_TRUE(x->other);
  EXPECT_EQ(x->other->name(), "Z");
  f.obj("/Y/Z")->destroy();  // outside a frame: at once
  EXPECT_FALSE(x->other);
  // A new object in the freed slot must not revive the old handle.
  ObjRef stale = f.obj("/Y");
  f.obj("/Y")->destroy();
  f.engine.createObject("New");
  EXPECT_FALSE(stale);
}

TEST(WeakRefs, OutliveTheEngine) {
  // Declared outside the block so that it is read after the engine has gone: testing a handle must
  // not depend on the engine's memory.
  ObjRef r;
  {
    Fixture f;
    r = f.obj("/A");
    ASSERT_TRUE(r);
  }
  EXPECT_FALSE(r);
}

// --- sequences ------------------------------------------------------------------------

TEST(Sequences, WaitsLandExactlyOnTime) {
  Fixture f;
  auto* s = f.obj("/A")->add<Stepper>();
  // The waits add up: 4, then 4 + 1 = 5, then 5.25, then one frame more for the zero wait.
  s->waits = {4.0f, 1.0f, 0.25f, 0.0f};
  s->begin();
  // At 60 frames a second this is about 6.7 s, well past the last step at about 5.27 s.
  for (int i = 0; i < 400; ++i) f.engine.frame();
  ASSERT_EQ(s->times.size(), 4u);
  // EXPECT_DOUBLE_EQ allows only four units in the last place, so a wait that ends a frame early
  // or late fails, and so could rounding errors that pile up over 240 frames.
  EXPECT_DOUBLE_EQ(s->times[0], 4.0);
  EXPECT_DOUBLE_EQ(s->times[1], 5.0);
  EXPECT_NEAR(s->times[2], 5.25, 1e-9);
  EXPECT_NEAR(s->times[3], 5.25 + 1.0 / 60, 1e-9);  // a zero wait ends at the next frame
  EXPECT_TRUE(s->finished);
}

TEST(Sequences, EndTable) {
  struct Case {
    const char* name;
    const char* host;                                     // the object the sequence runs on
    std::function<void(Fixture&, Stepper&, int)> atStep;  // run inside the sequence
    std::function<void(Fixture&)> between;                // run after frame 30 (mid-wait)
    // One step means the sequence was stopped after its first wait, three that it ran to its end.
    size_t wantSteps;
  };
  // Deactivating the object or its parent ends a sequence, but disabling the behaviour does not.
  // Both ways of acting are covered: from outside in mid-wait, and from inside a running step.
  std::vector<Case> cases = {
      {"deactivated mid-wait", "/A", nullptr, [](Fixture& f) { f.obj("/A")->setActive(false); }, 1},
      {"parent deactivated mid-wait", "/A/C", nullptr, [](Fixture& f) { f.obj("/A")->setActive(false); }, 1},
      {"behaviour disabled: goes on", "/A", nullptr,
       [](Fixture& f) { f.obj("/A")->get<Stepper>()->setEnabled(false); }, 3},
      {"destroys its own object", "/A",
       [](Fixture&, Stepper& s, int i) {
         if (i == 0) s.obj().destroy();
       },
       nullptr, 1},
      {"deactivates its own object while running", "/A",
       [](Fixture&, Stepper& s, int i) {
         if (i == 0) s.obj().setActive(false);
       },
       nullptr, 1},
      {"loads a scene from inside", "/A",
       [](Fixture&, Stepper&, int i) {
         // The load unloads the very scene whose behaviour is running this step, so the coroutine
         // has to get back to its next wait before it is let go.
         if (i == 0) Engine::current()->loadSceneFileNow(writeTemp("e.json", R"({"format":1,"objects":[]})"));
       },
       nullptr, 1},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    auto* s = f.obj(c.host)->add<Stepper>();
    // Steps fall due at 0.25, 0.75 and 1.25 s. The 30 frames below end at 0.5 s, inside the second
    // wait with one step done; the 120 after them leave time for the rest.
    s->waits = {0.25f, 0.5f, 0.5f};
    // Counted here, not read from the behaviour: some cases destroy it.
    size_t steps = 0;
    s->atStep = [&](Stepper& st, int i) {
      ++steps;
      // Cases pass nullptr for the part they do not use, and calling an empty std::function
      // throws, hence the test here and for between.
      if (c.atStep) c.atStep(f, st, i);
    };
    s->begin();
    for (int i = 0; i < 30; ++i) f.engine.frame();
    if (c.between) c.between(f);
    for (int i = 0; i < 120; ++i) f.engine.frame();
    EXPECT_EQ(steps, c.wantSteps);
    // Holds for stopped and finished sequences alike: the scheduler keeps neither.
    EXPECT_EQ(f.engine.scheduler().sequenceCount(), 0u);
  }
}

// --- background load ------------------------------------------------------------------

TEST(Loading, UnknownSceneFailsCleanly) {
  Fixture f;
  auto load = f.engine.loadSceneAsync("no such scene");
  // The failure is known at once, without a frame. The frame below then shows that the old scene
  // stays in place.
  EXPECT_TRUE(load->isDone());
  EXPECT_TRUE(load->failed());
  f.engine.frame();
  EXPECT_NE(f.obj("/A"), nullptr);
}

TEST(Loading, ProgressHeldThenSwitchBetweenFrames) {
  // The process id keeps test processes that run side by side out of each other's directory.
  std::string dir = testing::TempDir() + "content_async-" + std::to_string(getpid());
  std::filesystem::create_directories(dir + "/scenes");
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // engine is made.
  std::ofstream(dir + "/scenes/next.json") << R"({"format": 1, "objects": [{"name": "N",
    "behaviours": [{"class": "Tracer", "tag": "N"}]}]})";
  std::ofstream(dir + "/catalogue.json") << R"({"start": "next", "scenes": {"next": "scenes/next.json"}})";
  EngineConfig cfg;
  cfg.contentDir = dir;
  Engine engine(cfg);
  g_trace.clear();
  auto load = engine.loadSceneAsync("next");
  // Set before the first frame, so the load can get as far as 0.9 but cannot switch scenes.
  load->allowActivation = false;
  std::vector<float> seen;
  for (int i = 0; i < 8; ++i) {
    engine.frame();
    seen.push_back(load->progress());
  }
  // Vector equality is exact, so progress() must return these very floats. Adding 0.3f three times
  // would give the float after 0.9f and fail.
  EXPECT_EQ(seen, (std::vector<float>{0.3f, 0.6f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f}));
  EXPECT_FALSE(load->isDone());
  EXPECT_TRUE(g_trace.empty());  // nothing of the new scene ran
  EXPECT_EQ(engine.findPath("/N"), nullptr);
  load->allowActivation = true;
  // The switch comes ahead of the frame's hooks, so this single frame wakes, enables, starts and
  // updates N.
  engine.frame();
  EXPECT_TRUE(load->isDone());
  EXPECT_FLOAT_EQ(load->progress(), 1.0f);
  ASSERT_NE(engine.findPath("/N"), nullptr);
  EXPECT_EQ(engine.activeScene()->name(), "next");
  EXPECT_EQ(g_trace, (std::vector<std::string>{"N:awake", "N:enable", "N:start", "N:update"}));
}

// --- scene-file errors ----------------------------------------------------------------

TEST(SceneFile, ErrorsNameFileLineAndField) {
  struct Case {
    const char* name;
    const char* text;
    std::vector<std::string> want;  // substrings of the message
  };
  // Where a line number is wanted, \n escapes put the mistake on a known line: the double comma
  // follows two line breaks, hence "bad.json:3:". The raw-string cases sit on one line and check
  // other parts of the message.
  std::vector<Case> cases = {
      {"not JSON",
       "{\"format\": 1,\n \"objects\": [\n  {\"name\": \"A\",,}\n]}",
       {"bad.json:3:", "not valid JSON"}},
      {"number too large",
       R"({"format": 1, "objects": [{"name": "A", "position": [1E999, 0, 0]}]})",
       {"bad.json: not valid JSON", "1E999"}},
      {"no format", R"({"objects": []})", {"bad.json", "missing \"format\""}},
      {"future format", R"({"format": 7, "objects": []})", {"format 1", "says 7"}},
      {"unknown class",
       "{\"format\": 1, \"objects\": [\n {\"name\": \"A\",\n  \"behaviours\": [{\"class\": \"Nope\"}]}]}",
       {"bad.json:3:", "object /A", "unknown class \"Nope\""}},
      {"unknown class two levels down",
       R"({"format": 1, "objects": [{"name": "A", "children": [{"name": "B", "children": [)"
       R"({"name": "C", "behaviours": [{"class": "Nope"}]}]}]}]})",
       {"object /A/B/C:", "unknown class \"Nope\""}},
      {"unknown field",
       "{\"format\": 1, \"objects\": [{\"name\": \"A\", \"behaviours\": [\n {\"class\": \"Tracer\",\n  "
       "\"hitz\": 3}]}]}",
       {"bad.json:3:", "behaviour Tracer", "field 'hitz'", "unknown field", "hits"}},
      {"wrong type",
       "{\"format\": 1, \"objects\": [{\"name\": \"A\", \"behaviours\": [\n {\"class\": \"Tracer\",\n  "
       "\"hits\": \"3\"}]}]}",
       {"bad.json:3:", "field 'hits'", "expected an integer, got the string \"3\""}},
      {"reference to nothing",
       "{\"format\": 1, \"objects\": [{\"name\": \"A\", \"behaviours\": [\n {\"class\": \"Tracer\",\n  "
       "\"other\": \"/Nowhere\"}]}]}",
       {"bad.json:3:", "field 'other'", "no object at \"/Nowhere\""}},
      {"unknown object key",
       "{\"format\": 1, \"objects\": [{\"name\": \"A\",\n \"positon\": [1, 2]}]}",
       {"bad.json:2:", "unknown key \"positon\""}},
      {"object without name", R"({"format": 1, "objects": [{"tag": "x"}]})", {"without a \"name\""}},
      {"bad vector",
       R"({"format": 1, "objects": [{"name": "A", "position": [1, "b"]}]})",
       {"object /A", "[x, y, z]"}},
      {"key given twice",
       "{\"format\": 1, \"objects\": [{\"name\": \"A\",\n \"children\": [],\n \"children\": []}]}",
       {"bad.json:3:", "\"children\" is given twice", "/objects/0/children"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new engine without a scene, so any object counted below would be left over from the failed
    // load.
    Engine engine;
    // The name is part of the wanted messages, so the two have to change together.
    std::string err = engine.loadSceneFileNow(writeTemp("bad.json", c.text));
    for (auto& w : c.want)
      EXPECT_NE(err.find(w), std::string::npos) << "message: " << err << "\nwanted: " << w;
    EXPECT_EQ(engine.objectCount(), 0u);  // nothing half-built was kept
  }
}

TEST(SceneFile, FailedLoadKeepsTheCurrentScene) {
  Fixture f;
  // The file is valid JSON with a known class and field; the load fails only because "/Missing"
  // names no object.
  std::string err = f.engine.loadSceneFileNow(writeTemp(
      "bad2.json",
      R"({"format": 1, "objects": [{"name": "Q", "behaviours": [{"class": "Tracer", "other": "/Missing"}]}]})"));
  EXPECT_NE(err, "");
  ASSERT_NE(f.obj("/A"), nullptr);
  // No check follows: the old scene just has to be able to run a frame after the failed load.
  f.engine.frame();
}

}  // namespace bz
