// Fruits and balloons: the pool and its copies, the spawner's retiring of full kinds and the end,
// catching and filling, and the fruits' way across the scene.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "games/fruits/fruitdetection.h"
#include "games/fruits/movefruit.h"
#include "games/fruits/object_copy.h"
#include "games/fruits/pooling_furits.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/random.h"
#include "platform/sprite.h"
#include "tests/test_support.h"

namespace bz {

// References of every kind a field can hold, for the copy test.
class CopyProbe : public Behaviour {
  BZ_BEHAVIOUR(CopyProbe, Behaviour)
 public:
  // In the test inner points to an object inside the copied tree and outer to one outside it; a
  // copy must redirect the first and keep the second.
  ObjRef inner, outer;
  std::vector<ObjRef> list;
  Ref<CopyProbe> peer;
  int n = 0;
  bool woke = false;

 protected:
  void awake() override { woke = true; }
};

// woke has no entry: it tells whether this one instance has woken and is not data for a copy.
BZ_REGISTER(CopyProbe) {
  c.field("inner", &CopyProbe::inner);
  c.field("outer", &CopyProbe::outer);
  c.field("list", &CopyProbe::list);
  c.field("peer", &CopyProbe::peer);
  c.field("n", &CopyProbe::n);
}

namespace {

// The two arrays run in parallel, and their index is also the bar number that FillBar takes: 1 for
// lemon, 2 for orange.
const char* const kKinds[] = {"apple", "lemon", "orange", "grapes", "pineapple"};
const char* const kBars[] = {"Apple", "Lemon", "Orange", "Grapes", "Pineapple"};

// The catching fixture: one spawn point above the catcher, fruits falling 4 units a second,
// spawns every 0.5 s, pools of three, bars that fill in five catches.
struct Catch {
  Engine engine{test::contentConfig()};
  // before runs after the load but ahead of the first frame, so a test can change bars, tags or
  // the catcher while the pool is still empty.
  explicit Catch(const std::function<void(Catch&)>& before = nullptr) {
    // A fixed seed makes the random draws repeat from run to run. It is set ahead of the load so
    // that draws made while loading would repeat too.
    rng().seed(7);
    EXPECT_EQ(engine.loadSceneFileNow(BIMZEL_FIXTURES "/fruits/catch.json"), "");
    if (before) before(*this);
  }
  GameObject* obj(const std::string& path) { return engine.findPath(path); }
  // The fill's local y is the level of the bar: -1 is empty, 0 is full.
  GameObject* bar(int i) { return obj(std::string("/Bars/") + kBars[i] + "/Fill"); }
  GameObject* fullMark(int i) { return obj(std::string("/Bars/") + kBars[i] + "/Full"); }
  // Works with the catcher switched off as well, which lets tests call its methods by hand without
  // its own spawning.
  Fruitdetection& game() { return *obj("/Catcher")->get<Fruitdetection>(); }
  PoolingFurits& pool() { return *obj("/Pool")->get<PoolingFurits>(); }
  // Rounds to whole frames, so a product just under a whole number does not lose one.
  void seconds(double s) {
    for (int n = int(std::lround(s * engine.config().fps)); n > 0; --n) engine.frame();
  }
  // Runs until `done` holds (tested after each frame) or `limit` seconds pass; false on time-out.
  bool until(const std::function<bool()>& done, double limit) {
    for (int n = int(limit * engine.config().fps); n > 0; --n) {
      engine.frame();
      if (done()) return true;
    }
    return false;
  }
  std::vector<GameObject*> copies() {
    std::vector<GameObject*> out;
    for (auto& c : obj("/Pool")->children()) out.push_back(c.get());
    return out;
  }
  // tags lists the kinds the spawner still draws from; a retired kind is gone from it.
  bool hasTag(const std::string& t) {
    for (auto& s : game().tags)
      if (s == t) return true;
    return false;
  }
};

// Needs both parts, because a caught fruit stays active and only its sprite is switched off.
bool shown(GameObject* o) { return o->activeSelf() && o->get<SpriteRenderer>()->enabled(); }
// A catch switches the collider off, so tests use this to see that a fruit has been caught.
bool catchable(GameObject* o) { return o->get<Collider2D>()->enabled(); }

}  // namespace

// --- the pool -----------------------------------------------------------------------

TEST(FruitsPool, CopiesAreMadeOnTheFirstFrameAndUsedInTurn) {
  // The catcher stays off: only the calls below take copies.
  Catch f([](Catch& f) { f.obj("/Catcher")->setActive(false); });
  EXPECT_EQ(f.obj("/Pool")->childCount(), 0u);
  f.engine.frame();
  // Five kinds with three copies each.
  ASSERT_EQ(f.copies().size(), 15u);
  for (GameObject* c : f.copies()) EXPECT_FALSE(c->activeSelf()) << c->name();
  const size_t objects = f.engine.objectCount();

  std::vector<GameObject*> got;
  // Four spawns from three copies, at x = 0, 1, 2 and 3: the fourth moves Lemon 1 from x = 0 to 3.
  for (int i = 0; i < 4; ++i) got.push_back(f.pool().SpawnfromPool("lemon", {float(i), 1, 0}, 30));
  EXPECT_EQ(got[0]->name(), "Lemon 1");
  EXPECT_EQ(got[1]->name(), "Lemon 2");
  EXPECT_EQ(got[2]->name(), "Lemon 3");
  EXPECT_EQ(got[3], got[0]) << "the fourth spawn takes the first copy again, wherever it is";
  EXPECT_EQ(got[0]->localPosition(), Vec3(3, 1, 0));
  EXPECT_FLOAT_EQ(got[0]->localRotation(), 30);
  EXPECT_EQ(got[0]->tag(), "lemon");

  // A caught copy comes back shown and catchable when its turn comes again.
  f.game().FillBar(got[1], 1);
  EXPECT_FALSE(got[1]->get<SpriteRenderer>()->enabled());
  EXPECT_FALSE(catchable(got[1]));
  f.pool().SpawnfromPool("lemon", {0, 0, 0}, 0);  // Lemon 2 again
  // The spawn has to switch sprite and collider back on, as this is the same object the catch
  // switched them off on.
  EXPECT_TRUE(shown(got[1]));
  EXPECT_TRUE(catchable(got[1]));

  EXPECT_EQ(f.pool().SpawnfromPool("banana", {0, 0, 0}, 0), nullptr);
  f.seconds(5);
  EXPECT_EQ(f.engine.objectCount(), objects) << "nothing is made after the first frame";
}

TEST(FruitsPool, ACopyKeepsItsFieldsAndPointsIntoItself) {
  Engine engine{test::contentConfig()};
  GameObject* protos = engine.createObject("Protos");
  // Everything below an inactive parent stays asleep, so the original keeps its fields as set
  // here.
  protos->setActive(false);
  GameObject* elsewhere = engine.createObject("Elsewhere");
  GameObject* orig = engine.createObject("Orig", protos);
  orig->setTag("apple");
  orig->setLocalScale({2, 3, 1});
  GameObject* part = engine.createObject("Part", orig);
  GameObject* hidden = engine.createObject("Hidden", orig);
  // One child is off and the other on, to show that a copy takes over each part's own switch.
  hidden->setActive(false);
  auto* probe = orig->add<CopyProbe>();
  auto* partProbe = part->add<CopyProbe>();
  partProbe->setEnabled(false);
  probe->inner = part;
  probe->outer = elsewhere;
  // One entry inside the tree, one outside and one unset: the copy must redirect, keep and leave
  // unset, in the same order.
  probe->list = {part, elsewhere, nullptr};
  probe->peer = partProbe;
  probe->n = 7;

  // The copy goes under an active parent, so only its own switch, off on return, keeps it from
  // waking.
  GameObject* copy = copyObject(engine, *orig, elsewhere, "Copy");
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(copy->activeSelf());
  EXPECT_EQ(copy->tag(), "apple");
  EXPECT_EQ(copy->localScale(), Vec3(2, 3, 1));
  ASSERT_EQ(copy->childCount(), 2u);
  GameObject* copyPart = copy->child(0);
  EXPECT_TRUE(copyPart->activeSelf());
  EXPECT_FALSE(copy->child(1)->activeSelf());

  auto* cp = copy->get<CopyProbe>();
  ASSERT_NE(cp, nullptr);
  EXPECT_FALSE(cp->woke) << "a copy wakes when it is first activated, with its fields in place";
  EXPECT_EQ(cp->n, 7);
  EXPECT_EQ(cp->inner.get(), copyPart);
  EXPECT_EQ(cp->outer.get(), elsewhere);
  ASSERT_EQ(cp->list.size(), 3u);
  EXPECT_EQ(cp->list[0].get(), copyPart);
  EXPECT_EQ(cp->list[1].get(), elsewhere);
  EXPECT_FALSE(cp->list[2]);
  // References to behaviours are redirected as well, not only those to objects.
  EXPECT_EQ(cp->peer.get(), copyPart->get<CopyProbe>());
  EXPECT_FALSE(copyPart->get<CopyProbe>()->enabled());

  copy->setActive(true);
  EXPECT_TRUE(cp->woke);
  EXPECT_EQ(probe->inner.get(), part) << "the original is untouched";
}

// --- spawner, bars and the end --------------------------------------------------------

TEST(FruitsRules, AllBarsFullFromTheStartEndAfterFiveDrawsWithoutAFruit) {
  Catch f([](Catch& f) {
    // Puts every bar at full before the first draw.
    for (int i = 0; i < 5; ++i) f.bar(i)->setLocalPosition({0, 0, 0});
  });
  bool anySpawned = false;
  // Returns false so that until() runs its whole time while the lambda looks at the copies after
  // each frame.
  auto watch = [&] {
    for (GameObject* c : f.copies()) anySpawned |= c->activeSelf();
    return false;
  };
  f.until(watch, 2.95);  // five draws at 0.5 s apart, the end 0.5 s after the last
  EXPECT_TRUE(f.game().tags.empty());
  EXPECT_FALSE(f.obj("/End")->activeSelf());
  // Draws fall at 0.5 to 2.5 s and the end at 3.0 s, so 2.95 s is just before it and 3.05 s just
  // after.
  f.until(watch, 0.1);
  EXPECT_TRUE(f.obj("/End")->activeSelf());
  EXPECT_FALSE(anySpawned);
}

TEST(FruitsRules, AFullKindStopsComingWhileTheOthersGoOn) {
  Catch f([](Catch& f) { f.bar(0)->setLocalPosition({0, 0, 0}); });
  // A full kind leaves tags only when it is next drawn, and the draws are random, hence the long
  // limit.
  ASSERT_TRUE(f.until([&] { return !f.hasTag("apple"); }, 30)) << "apple is drawn and retired";
  EXPECT_EQ(f.game().tags.size(), 4u);
  // The state at the start of the watch, so that a fruit already falling does not count as a
  // spawn.
  std::vector<bool> was;
  for (GameObject* c : f.copies()) was.push_back(c->activeSelf());
  int applesSpawned = 0, othersSpawned = 0;
  f.until(
      [&] {
        auto cs = f.copies();
        for (size_t i = 0; i < cs.size(); ++i) {
          // Counts a change from off to on as a spawn; a copy taken back while still active is
          // missed. The order of the copies must stay the same for was[i] to fit cs[i].
          if (cs[i]->activeSelf() && !was[i]) ++(cs[i]->tag() == "apple" ? applesSpawned : othersSpawned);
          was[i] = cs[i]->activeSelf();
        }
        return false;
      },
      6);
  EXPECT_EQ(applesSpawned, 0);
  EXPECT_GT(othersSpawned, 3);
  EXPECT_FLOAT_EQ(f.bar(0)->localPosition().y, 0);
}

TEST(FruitsRules, EveryBarFillsInFiveCatchesAndThePlayedLevelEnds) {
  Catch f;
  // The first frame makes the copies, so the object count is taken after it.
  f.engine.frame();
  const size_t objects = f.engine.objectCount();
  float highest = -1;
  auto watch = [&] {
    // Tracks the highest level over all frames, so a bar that rises past full and drops back is
    // noticed too.
    for (int i = 0; i < 5; ++i) highest = std::max(highest, f.bar(i)->localPosition().y);
    return f.obj("/End")->activeSelf();
  };
  // The end needs at least 25 catches and one retiring draw for each kind: 30 draws, or 15 s. The
  // limit leaves room for unlucky draws.
  ASSERT_TRUE(f.until(watch, 120)) << "the end shows once every kind has stopped";
  for (int i = 0; i < 5; ++i)
    EXPECT_NEAR(f.bar(i)->localPosition().y, 0, 1e-4) << kKinds[i] << ": five steps of 0.2 from -1";
  EXPECT_LT(highest, 1e-4) << "no bar rises past full";
  EXPECT_EQ(f.engine.objectCount(), objects);
}

TEST(FruitsRules, ACatchAtAFullBarShowsItsFullMark) {
  Catch f([](Catch& f) { f.obj("/Catcher")->setActive(false); });
  f.engine.frame();
  // Five catches of 0.2 take the bar from -1 to 0. With three copies, the fourth and fifth use the
  // first two again.
  for (int i = 0; i < 5; ++i) f.game().FillBar(f.pool().SpawnfromPool("orange", {0, 0, 0}, 0), 2);
  EXPECT_NEAR(f.bar(2)->localPosition().y, 0, 1e-4);
  EXPECT_FALSE(f.fullMark(2)->activeSelf()) << "the mark waits for a fruit that arrives at a full bar";
  // A draw that finds its bar full takes the kind out of tags.
  f.game().SpawnNewObject(f.bar(2), "orange", f.game().position, 0);
  EXPECT_FALSE(f.hasTag("orange"));
  // Stands for a fruit already in the air when its bar filled: it shows the mark and leaves the
  // level alone.
  f.game().FillBar(f.pool().SpawnfromPool("orange", {0, 0, 0}, 0), 2);
  EXPECT_TRUE(f.fullMark(2)->activeSelf());
  EXPECT_NEAR(f.bar(2)->localPosition().y, 0, 1e-4);
  for (int i : {0, 1, 3, 4}) EXPECT_FALSE(f.fullMark(i)->activeSelf());
}

TEST(FruitsRules, ACaughtFruitCountsOnceAndItsCopyIsCaughtAgainWhenRespawned) {
  // The spawner is emptied so that only the fruits below fall; Stranger, untagged, crosses the
  // catcher on its own at about 1.25 s.
  Catch f([](Catch& f) { f.obj("/Catcher")->get<Fruitdetection>()->tags.clear(); });
  f.engine.frame();
  GameObject* lemon = f.pool().SpawnfromPool("lemon", {0, 4, 0}, 0);
  // The collider going off is the sign of the catch.
  ASSERT_TRUE(f.until([&] { return !catchable(lemon); }, 3));
  // One step of 0.2 up from -1.
  EXPECT_NEAR(f.bar(1)->localPosition().y, -0.8f, 1e-4);
  EXPECT_TRUE(lemon->activeSelf()) << "a caught fruit goes on, unseen";
  EXPECT_FALSE(lemon->get<SpriteRenderer>()->enabled());
  // Long enough for a second count to show if the catcher took the same fruit again.
  f.seconds(0.3);
  EXPECT_NEAR(f.bar(1)->localPosition().y, -0.8f, 1e-4) << "still inside the catcher, not counted again";

  // Lemon 2 and 3 fall far from the catcher; the fourth spawn takes Lemon 1 back, still on its
  // way down, to the top: shown, and caught a second time.
  f.pool().SpawnfromPool("lemon", {-8, 4, 0}, 0);
  f.pool().SpawnfromPool("lemon", {-8, 4, 0}, 0);
  EXPECT_TRUE(lemon->activeSelf());
  EXPECT_EQ(f.pool().SpawnfromPool("lemon", {0, 4, 0}, 0), lemon);
  EXPECT_TRUE(shown(lemon));
  ASSERT_TRUE(f.until([&] { return !catchable(lemon); }, 3));
  EXPECT_NEAR(f.bar(1)->localPosition().y, -0.6f, 1e-4);
  // At 4 units a second this covers 12 units, more than the 10 from y 4 to the lower edge at -6.
  f.seconds(3);
  EXPECT_FALSE(lemon->activeSelf()) << "below the play area it goes back to the pool";
  for (int i : {0, 2, 3, 4}) EXPECT_NEAR(f.bar(i)->localPosition().y, -1, 1e-4) << "Stranger is ignored";
}

TEST(FruitsRules, SceneMistakesAreLoggedOnceAndTheGameGoesOn) {
  struct Case {
    const char* name;
    std::function<void(Fruitdetection&)> spoil;
    const char* logged;  // part of the one line written
    bool ends;           // the end still comes
  };
  // The end comes once tags is empty. A kind without a bar is dropped when drawn, while an unknown
  // string stays in the list, so its game never ends.
  const Case cases[] = {
      {"a string that is no kind never stops coming", [](Fruitdetection& g) { g.tags = {"banana"}; },
       "\"banana\" in tags is not one of the five kinds", false},
      {"a kind without its bar stops coming",
       [](Fruitdetection& g) {
         // Leaves bars 0 and 1, so orange, kind 2, has none.
         g.toBefilled.resize(2);
         g.tags = {"orange"};
       },
       "no bar 2 in toBefilled", true},
      {"no spawn points: nothing spawns", [](Fruitdetection& g) { g.position.clear(); }, "no spawn points",
       false},
  };
  for (const Case& c : cases) {
    // Outlives the fixture, so lines written while the engine shuts down are counted too.
    test::LogCapture log;
    {
      Catch f([&](Catch& f) { c.spoil(*f.obj("/Catcher")->get<Fruitdetection>()); });
      // Time for about twelve draws, so a message repeated at each draw would be counted more than
      // once.
      f.seconds(6);
      EXPECT_EQ(f.obj("/End")->activeSelf(), c.ends) << c.name;
    }
    EXPECT_EQ(log.count(c.logged), 1) << c.name << "\n" << log.all();
  }
}

// --- the way across ---------------------------------------------------------------------

TEST(FruitsMove, AlongItsOwnAxesUntilItLeavesThePlayArea) {
  struct Case {
    const char* name;
    Vec3 start;  // local, under a parent at (0, -2)
    float rotation;
    Vec3 move;
    float seconds;
    Vec3 end;  // local
    bool active;
  };
  const Case cases[] = {
      {"down", {0, 0, 0}, 0, {0, -1, 0}, 1, {0, -1, 0}, true},
      {"a turned fruit moves along its turn", {0, 0, 0}, 90, {1, 0, 0}, 1, {0, 1, 0}, true},
      {"just above local y -6 it is still in", {0, -5, 0}, 0, {0, -1, 0}, 0.9f, {0, -5.9f, 0}, true},
      {"below local y -6 it leaves, where it crossed",
       {0, -5, 0},
       0,
       {0, -1, 0},
       1.5f,
       {0, -6.01f, 0},
       false},
      {"below local x -9 it leaves", {-8, 3, 0}, 0, {-1, 0, 0}, 1.5f, {-9.01f, 3, 0}, false},
      {"up and right never leave", {8, 5, 0}, 0, {1, 1, 0}, 3, {11, 8, 0}, true},
  };
  for (const Case& c : cases) {
    Engine engine{test::contentConfig()};
    GameObject* parent = engine.createObject("Parent");
    // The offset tells local from world limits: local y -5.9 is world -7.9 and still counts as
    // inside.
    parent->setLocalPosition({0, -2, 0});
    GameObject* fruit = engine.createObject("Fruit", parent);
    fruit->setLocalPosition(c.start);
    fruit->setLocalRotation(c.rotation);
    auto* m = fruit->add<Movefruit>();
    m->speed = 2;
    // Speed 2 times half the vector gives c.move in units a second, so both factors have to be
    // applied to match the table.
    m->move = c.move * 0.5f;
    // Assumes 60 frames a second: 0.9 s is 54 frames.
    for (int n = int(std::lround(c.seconds * 60)); n > 0; --n) engine.frame();
    EXPECT_EQ(fruit->activeSelf(), c.active) << c.name;
    // A fruit stops on the first frame past the edge, up to 1/60 = 0.017 units beyond it. The
    // table's 9.01 and 6.01 with this tolerance cover that range.
    EXPECT_NEAR(fruit->localPosition().x, c.end.x, 0.02) << c.name;
    EXPECT_NEAR(fruit->localPosition().y, c.end.y, 0.02) << c.name;
  }
}

}  // namespace bz
