// The train game: the wagon slots and their shared count, the station homes and their rows, the
// turn's end and its deals, the leapfrogging background (on a short fixture line), and the real
// scene headless: horns per trip, replays and deals by seed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "games/train/reset_train_bg.h"
#include "games/train/train_anim_handler.h"
#include "games/train/train_collision.h"
#include "games/train/train_home_collision.h"
#include "kit/draging.h"
#include "platform/animation.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/random.h"
#include "platform/sprite.h"
#include "tests/app_run.h"
#include "tests/test_support.h"

namespace bz {
namespace {

using nlohmann::json;

// A run of a scene in this process, with its events.
struct Line : test::SceneRun {
  explicit Line(const std::string& scene = "", uint64_t seed = 1) : SceneRun(seed) {
    // As every scene load from a button does.
    trainCollision::ObjCol.clear();
    trainCollision::colTrain.clear();
    if (scene.empty())
      EXPECT_EQ(engine.loadSceneFileNow(BIMZEL_FIXTURES "/train/line.json"), "");
    else
      EXPECT_EQ(engine.loadSceneNow(scene), "");
  }
  // Puts an object onto another (the trigger pair begins at the next physics step).
  void onto(const std::string& piece, const std::string& target) {
    Vec3 p = at(target).position();
    at(piece).setPosition({p.x, p.y, at(piece).position().z});
  }
  int count(const std::string& kind, const std::string& name) const {
    int n = 0;
    for (auto& e : events)
      if (e["event"] == kind && e.value("name", "") == name) ++n;
    return n;
  }
  std::vector<double> times(const std::string& kind, const std::string& name) const {
    std::vector<double> out;
    for (auto& e : events)
      if (e["event"] == kind && e.value("name", "") == name) out.push_back(e["t"]);
    return out;
  }
};

const char* const kSlotA = "/Rig/Train/Wagon/SlotA";
const char* const kSlotB = "/Rig/Train/Wagon/SlotB";
const char* const kSlotC = "/Rig/Train/Wagon/SlotC";
constexpr double kArrived = 3.6;  // the entry trip has reached stop 0

bool takeable(GameObject& item) {
  return item.get<Draging>()->enabled() && item.get<BoxCollider2D>()->enabled();
}

std::vector<std::string> paths(const std::vector<ObjRef>& list) {
  std::vector<std::string> out;
  for (auto& o : list) out.push_back(o ? o->path() : "(gone)");
  return out;
}

// --- loading -------------------------------------------------------------------------------

TEST(TrainLoading, TheTrainLeavesWhenTheLastOfThreeSeatingsEnds) {
  // A seating is 0.7 s: the item is seated (ismoving off) after 0.5 s, and the count is tested at
  // its end. The train leaves at the first end of a seating that finds three taken and none of the
  // listed slots still seating.
  struct Case {
    const char* name;
    int gapFrames;       // between two takes
    double leavesAfter;  // from the last take
  };
  for (const Case& c :
       {Case{"the third lands before the second ends", 6, 0.7 - 7.0 / 60},
        Case{"the third still seats when the second ends", 15, 0.7}, Case{"one after the other", 60, 0.7}}) {
    SCOPED_TRACE(c.name);
    Line line;
    line.until(kArrived);
    const int trainLoops = line.count("sound", "train");
    const char* pieces[] = {"/PieceA", "/PieceB", "/PieceC"};
    const char* slots[] = {kSlotA, kSlotB, kSlotC};
    double lastTake = 0;
    for (int i = 0; i < 3; ++i) {
      line.onto(pieces[i], slots[i]);
      line.frames(1);
      GameObject& piece = line.at(pieces[i]);
      EXPECT_EQ(trainCollision::val, i + 1);
      EXPECT_TRUE(line.get<trainCollision>(slots[i]).ismoving);
      EXPECT_FALSE(piece.get<Draging>()->enabled());
      EXPECT_FALSE(piece.get<Draging>()->check);
      EXPECT_FALSE(piece.get<BoxCollider2D>()->enabled());
      lastTake = line.engine.time();
      if (i < 2) line.frames(c.gapFrames);
    }
    // Standing still until the last seating is done, then off to station 1.
    const float x0 = line.at("/Rig").position().x;
    double left = -1;
    while (line.engine.time() < lastTake + 1.5) {
      line.frames(1);
      if (left < 0 && line.at("/Rig").position().x != x0) left = line.engine.time();
    }
    EXPECT_NEAR(left - lastTake, c.leavesAfter, 0.5 / 60);
    EXPECT_EQ(trainCollision::val, 0);
    EXPECT_EQ(line.count("sound", "train"), trainLoops + 1);  // one trip
    EXPECT_EQ(paths(trainCollision::ObjCol),
              (std::vector<std::string>{"/Rig/Train/Wagon/PieceA", "/Rig/Train/Wagon/PieceB",
                                        "/Rig/Train/Wagon/PieceC"}));
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(line.at(slots[i]).activeSelf());
    GameObject& a = line.at("/Rig/Train/Wagon/PieceA");
    EXPECT_EQ(a.get<SpriteRenderer>()->sortingOrder, trainCollision::kSeatedOrder);
    EXPECT_NEAR(a.localPosition().x, -2, 1e-4);  // on its seat
    EXPECT_NEAR(a.localPosition().y, 0.3, 1e-4);
    EXPECT_FALSE(takeable(a));  // while the train travels
    line.until(lastTake + 0.7 + 4.2);
    EXPECT_NEAR(line.at("/Rig").position().x, 20, 1e-3);
    EXPECT_TRUE(takeable(a));
  }
}

TEST(TrainLoading, RefusalsAndStrangersLeaveEverythingButTheMarks) {
  struct Case {
    const char* what;
    const char* target;
    const char* piece;
    bool marks;  // a piece of another kind is marked; a stone is ignored
  };
  for (const Case& c : {Case{"other kind on a slot", kSlotA, "/PieceB", true},
                        Case{"other kind at a home", "/Station/HomeA", "/PieceB", true},
                        Case{"stone on a slot", kSlotA, "/Stone", false},
                        Case{"stone at a home", "/Station/HomeA", "/Stone", false}}) {
    SCOPED_TRACE(c.what);
    Line line;
    line.until(kArrived);
    trainCollision::ObjCol.push_back(&line.at("/PieceC"));
    line.onto(c.piece, c.target);
    line.frames(2);
    EXPECT_EQ(trainCollision::val, 0);
    EXPECT_TRUE(line.at(c.target).activeSelf());
    EXPECT_FALSE(line.at("/Station/Figure").activeSelf());
    EXPECT_FALSE(line.get<trainCollision>(kSlotA).ismoving);
    EXPECT_EQ(paths(trainCollision::ObjCol), std::vector<std::string>{"/PieceC"});
    // Only the pieces drag: a stone has no mark to take.
    Draging* d = line.at(c.piece).get<Draging>();
    ASSERT_EQ(d != nullptr, c.marks);
    if (d) {
      EXPECT_TRUE(d->enabled());
      EXPECT_TRUE(line.at(c.piece).get<BoxCollider2D>()->enabled());
      EXPECT_EQ(d->wrongCheck, c.marks);
      Vec3 want = line.at(c.target).position();
      EXPECT_NEAR(d->wrongPos.x, want.x, 1e-4);
      EXPECT_NEAR(d->wrongPos.y, want.y, 1e-4);
    }
    EXPECT_EQ(line.count("sound", "collision"), 0);
  }
}

TEST(TrainLoading, ASlotWhoseFirstFrameComesLateTakesTheRegistryAndTheCount) {
  Line line;
  line.until(kArrived);
  EXPECT_EQ(paths(trainCollision::colTrain),
            std::vector<std::string>{kSlotC});  // the last of the first frame
  line.onto("/PieceA", kSlotA);
  line.frames(1);
  EXPECT_EQ(trainCollision::val, 1);
  line.at("/Rig/Train/Wagon/SlotLate").setActive(true);
  line.frames(1);
  EXPECT_EQ(trainCollision::val, 0);
  EXPECT_EQ(paths(trainCollision::colTrain), std::vector<std::string>{"/Rig/Train/Wagon/SlotLate"});
}

TEST(TrainLoading, ASlotIsAnimatingOnlyWhileAListedSlotSeats) {
  Line line;
  line.until(kArrived);
  auto& a = line.get<trainCollision>(kSlotA);
  EXPECT_FALSE(a.ChecKIsANimPlaying());
  line.get<trainCollision>(kSlotC).ismoving = true;
  EXPECT_TRUE(a.ChecKIsANimPlaying());
  line.get<trainCollision>(kSlotC).ismoving = false;
  line.get<trainCollision>("/Rig/Train/Wagon/SlotLate").ismoving = true;  // not listed
  EXPECT_FALSE(a.ChecKIsANimPlaying());
}

// --- stations ------------------------------------------------------------------------------

TEST(TrainStations, DeliveriesLineUpBesideTheFigureWhichShowsUpForTheFirst) {
  Line line;
  line.until(kArrived);
  const Vec3 fig = line.at("/Station/Figure").position();
  const char* items[] = {"/PieceA", "/PieceA2", "/PieceA3"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(items[i]);
    GameObject& item = line.at(items[i]);
    trainCollision::ObjCol.push_back(&item);
    trainCollision::ObjCol.push_back(&line.at("/PieceB"));
    line.onto(items[i], "/Station/HomeA");
    line.frames(1);
    EXPECT_EQ(paths(trainCollision::ObjCol), std::vector<std::string>{"/PieceB"});
    EXPECT_FALSE(takeable(line.at("/PieceB")));  // the others wait for the next arrival
    trainCollision::ObjCol.clear();
    for (int f = 0; f < 40 && item.parent() != &line.at("/Station"); ++f) line.frames(1);
    EXPECT_EQ(item.parent(), &line.at("/Station"));
    EXPECT_TRUE(line.at("/Station/Figure").activeSelf());
    EXPECT_EQ(item.activeSelf(), i > 0);  // the figure stands in for the first one
    float highest = item.position().y;
    for (int f = 0; f < 120; ++f) {
      line.frames(1);
      highest = std::max(highest, item.position().y);
    }
    EXPECT_GT(highest, TrainHomeCollision::kRowHeight + 0.2f);  // it bounced on the spot
    EXPECT_NEAR(item.position().x, fig.x + TrainHomeCollision::kRowStep * float(i), 1e-3);
    EXPECT_NEAR(item.position().y, TrainHomeCollision::kRowHeight, 1e-3);
    EXPECT_NEAR(item.position().z, fig.z, 1e-3);
    line.frames(30);  // the turn ends
  }
  EXPECT_NEAR(line.get<TrainHomeCollision>("/Station/HomeA").val, 4.5f, 1e-4);
}

TEST(TrainStations, AFigureWithAnAnimationPlaysTheStateNamedLikeItsFirstLayer) {
  Line line;
  line.until(kArrived);
  GameObject& piece = line.at("/PieceB");
  line.onto("/PieceB", "/Station/HomeB");
  line.frames(32);
  auto& keeper = line.get<Animator>("/Station/Keeper");
  EXPECT_EQ(keeper.currentStateName(), "Wave");
  EXPECT_EQ(piece.parent(), &line.at("/Station"));
  EXPECT_TRUE(piece.activeSelf());
  // 2 s after the take the train leaves for the home's next stop, over its delay.
  const float x0 = line.at("/Rig").position().x;
  line.frames(86);
  EXPECT_EQ(line.at("/Rig").position().x, x0);
  line.frames(4);
  EXPECT_GT(line.at("/Rig").position().x, x0);
  line.until(line.engine.time() + 2.1);
  EXPECT_NEAR(line.at("/Rig").position().x, 20, 1e-3);
}

TEST(TrainStations, TheLastHomeDealsOneOfEachListThenEndsTheLevel) {
  Line line;
  line.until(kArrived);
  auto& home = line.get<TrainHomeCollision>("/Station/HomeA");
  line.at(kSlotC).setActive(false);
  line.at(kSlotA).setActive(false);
  home.MoveTrain();
  auto active = [&](const char* p) { return line.at(p).activeSelf(); };
  EXPECT_EQ(int(active("/Spare/A1")) + int(active("/Spare/A2")), 1);
  EXPECT_TRUE(active("/Spare/B1"));
  EXPECT_EQ(int(active("/Spare/C1")) + int(active("/Spare/C2")), 1);
  EXPECT_EQ(home.Obj1.size(), 1u);
  EXPECT_TRUE(home.Obj2.empty());
  EXPECT_EQ(home.Obj3.size(), 1u);
  EXPECT_LT(home.rand, 2);  // the last draw, from Obj3's two
  line.until(line.engine.time() + 1.1);
  EXPECT_NEAR(line.at("/Rig").position().x, 0, 1e-3);
  EXPECT_TRUE(line.at(kSlotC).activeSelf());  // back at the loading stop: the registered slot
  EXPECT_TRUE(line.at(kSlotA).activeSelf());  // and those of boxCol

  // A list that runs out before Obj1 is logged and skipped.
  home.MoveTrain();
  bool logged = false;
  for (auto& e : line.events)
    if (e["event"] == "log" &&
        e["text"].get<std::string>().find("Obj2 has no item left") != std::string::npos)
      logged = true;
  EXPECT_TRUE(logged);
  EXPECT_TRUE(home.Obj1.empty());
  EXPECT_TRUE(home.Obj3.empty());
  line.until(line.engine.time() + 1.1);

  // Obj1 empty: the train drives out, the lists are emptied, the overlay comes 1.5 s later.
  trainCollision::ObjCol.push_back(&line.at("/PieceA"));
  const int loops = line.count("sound", "train");
  home.MoveTrain();
  EXPECT_TRUE(trainCollision::ObjCol.empty());
  EXPECT_TRUE(trainCollision::colTrain.empty());
  line.frames(88);
  EXPECT_FALSE(line.at("/Clear").activeSelf());
  EXPECT_NEAR(line.at("/Rig/Train").localPosition().x, TrainAnimHandler::kLeaveX, 0.05);
  line.frames(2);
  EXPECT_TRUE(line.at("/Clear").activeSelf());
  EXPECT_EQ(line.count("sound", "train"), loops);  // no trip
}

// --- background --------------------------------------------------------------------------------

TEST(TrainBackground, APieceGoesAheadOnlyForTheTrainAtHeightAndDepthZero) {
  Line line;
  line.until(kArrived);
  line.onto("/Stone", "/Bg0");
  line.frames(2);
  EXPECT_NEAR(line.at("/Bg1").position().x, -30, 1e-4);
  line.at("/Rig/Train/Tail").setPosition({40, 0, 3});
  line.frames(2);
  Vec3 p = line.at("/Bg1").position();
  EXPECT_NEAR(p.x, 40 + ResetTrainBG::kPieceWidth, 1e-4);
  EXPECT_EQ(p.y, 0);
  EXPECT_EQ(p.z, 0);
}

// --- the game's scene --------------------------------------------------------------------------

TEST(TrainScene, EachSeedDealsFromTheListsAndSomeSeedsDealOtherItems) {
  std::set<std::vector<std::string>> deals;
  for (uint64_t seed = 1; seed <= 6; ++seed) {
    Line line("train", seed);
    line.frames(2);
    auto& home = line.get<TrainHomeCollision>("/Station3/Home");
    home.MoveTrain();
    std::vector<std::string> dealt;
    for (auto* list : {&home.Obj1, &home.Obj2, &home.Obj3}) EXPECT_EQ(list->size(), 1u);
    for (auto& c : line.at("/Loading/Items").children())
      if (c->activeSelf()) dealt.push_back(c->name());
    EXPECT_EQ(dealt.size(), 6u);  // the first turn's three, and one of each kind
    deals.insert(dealt);
  }
  EXPECT_GE(deals.size(), 3u);
}

// --- headless runs of the app ----------------------------------------------------------------

using test::AppRun;
using test::runApp;

TEST(TrainScene, TheEntryHornsOnceAndEveryLaterTripAtItsStart) {
  AppRun r = runApp("--scene train", "autoplay 180\n");
  ASSERT_EQ(r.status, 0) << r.out;
  std::vector<double> horns, trips;
  for (auto& e : r.events) {
    if (e.value("event", "") != "sound") continue;
    if (e["name"] == "horn") horns.push_back(e["t"]);
    if (e["name"] == "train" && e.value("loop", false)) trips.push_back(e["t"]);
  }
  ASSERT_EQ(trips.size(), 12u);  // the entry, four trips a turn, none back after the last turn
  EXPECT_EQ(horns.front(), 0);
  EXPECT_NEAR(trips.front(), TrainAnimHandler::kFirstTripAt, 1e-6);
  ASSERT_EQ(horns.size(), trips.size());  // the first trip's horn is the entry's
  for (size_t i = 1; i < trips.size(); ++i) EXPECT_EQ(horns[i], trips[i]) << i;
}

TEST(TrainScene, ASeedReplaysExactlyAndOtherSeedsDealOtherwise) {
  const std::string script =
      "autoplay 180\nprint /Station1/Cat lx\nprint /Station2/Strawberry lx\nprint /Station3/Tractor lx\n";
  AppRun a = runApp("--scene train --seed 5", script);
  AppRun b = runApp("--scene train --seed 5", script);
  ASSERT_EQ(a.status, 0) << a.out;
  EXPECT_EQ(a.out, b.out);
  // The row a later-turn item lands in tells the turn it was dealt for.
  std::set<std::string> rows;
  for (int seed = 1; seed <= 4; ++seed) {
    AppRun s = runApp("--scene train --seed " + std::to_string(seed), script);
    ASSERT_EQ(s.status, 0) << s.out;
    std::string row;
    for (auto& e : s.events)
      if (e.value("event", "") == "print") row += e.dump() + ";";
    rows.insert(row);
  }
  EXPECT_GE(rows.size(), 2u);
}

}  // namespace
}  // namespace bz
