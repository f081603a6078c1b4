// The sorting games: the shared shuffle, the dealer's places and end points, the data object's
// deals and its end, and what the boxes ignore.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "games/toys/match_shape_collision.h"
#include "games/toys/three_random_move.h"
#include "games/toys/toy_collision.h"
#include "games/toys/toy_data.h"
#include "kit/move_tween_helper.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/random.h"
#include "platform/sprite.h"
#include "tests/test_support.h"

namespace bz {
namespace {

using nlohmann::json;

struct ToysRun {
  Engine engine{test::contentConfig()};
  std::vector<std::string> logs;
  EventSink saved;

  explicit ToysRun(uint64_t seed = 1) {
    rng().seed(seed);
    saved = setEventSink([this](const std::string& ev, json f) {
      if (ev == "log") logs.push_back(f.value("text", ""));
    });
    setLogToStderr(false);
    EXPECT_EQ(engine.loadSceneFileNow(BIMZEL_FIXTURES "/toys/dealer.json"), "");
    engine.frame();
  }
  ~ToysRun() {
    setEventSink(saved);
    setLogToStderr(true);
  }
  GameObject* at(const char* path) { return engine.findPath(path); }
};

TEST(ToysReshuffle, FixedSeedFixedOrderAndEveryOrderReachable) {
  auto shuffled = [](uint64_t seed) {
    rng().seed(seed);
    std::vector<int> v{0, 1, 2, 3};
    ThreeRandomMove::reshuffle(v);
    return v;
  };
  EXPECT_EQ(shuffled(7), shuffled(7));
  EXPECT_NE(shuffled(7), shuffled(8)) << "two seeds chosen to differ";

  // Every one of the 24 orders turns up, none far from its share (a biased swap, say from
  // [0, count) instead of [i, count), favours some orders by half again or more).
  std::map<std::vector<int>, int> seen;
  const int runs = 4800;
  for (int s = 0; s < runs; ++s) {
    std::vector<int> v = shuffled(uint64_t(1000 + s));
    ASSERT_TRUE(std::is_permutation(v.begin(), v.end(), std::vector<int>{0, 1, 2, 3}.begin()));
    ++seen[v];
  }
  EXPECT_EQ(seen.size(), 24u);
  for (const auto& [order, n] : seen) {
    EXPECT_GT(n, runs / 24 * 7 / 10);
    EXPECT_LT(n, runs / 24 * 13 / 10);
  }

  std::vector<ObjRef> none;
  ThreeRandomMove::reshuffle(none);
  EXPECT_TRUE(none.empty());
}

TEST(ToysDealer, EachObjectTakesOnePlaceWithThatPlacesEndPoint) {
  ToysRun run;
  auto* dealer = run.at("/Dealer")->get<ThreeRandomMove>();
  ASSERT_TRUE(dealer);
  ASSERT_EQ(dealer->pos.size(), 3u);
  ASSERT_EQ(dealer->moveposTween.size(), 3u);
  EXPECT_FALSE(ThreeRandomMove::instance) << "hasIntance is off";
  std::map<float, float> endForPlace{{-4, 2}, {0, 3}, {4, 4}};
  std::set<std::pair<std::string, float>> visits;
  for (int deal = 0; deal < 30; ++deal) {
    dealer->RePositon();
    std::set<float> places;
    for (const char* name : {"A", "B", "C"}) {
      GameObject* o = run.at((std::string("/Movers/") + name).c_str());
      auto* mover = o->get<MoveTweenHelper>();
      const float x = o->position().x;
      ASSERT_TRUE(endForPlace.count(x)) << name << " at " << x;
      EXPECT_EQ(mover->EndPoint.y, endForPlace[x]) << name;
      EXPECT_TRUE(mover->enabled());
      places.insert(x);
      visits.insert({name, x});
    }
    EXPECT_EQ(places.size(), 3u);
    run.engine.frame();
  }
  EXPECT_EQ(visits.size(), 9u) << "every object comes to every place";
}

TEST(ToysData, DealsEachPictureOnceAndEndsWhenAListRunsOut) {
  ToysRun run;
  auto* data = run.at("/ToyData")->get<ToyData>();
  ASSERT_TRUE(data);
  EXPECT_EQ(ToyData::instance.get(), data);
  const std::vector<Sprite> greenAll = {"emoji_frog", "emoji_turtle", "emoji_puzzle", "emoji_broccoli"};
  std::vector<Sprite> shown;
  auto piece = [&](const char* p) { return run.at(p); };
  auto sprite = [&](const char* p) { return piece(p)->get<SpriteRenderer>()->sprite; };
  // The first turn was dealt on the first frame; the pieces wait at their own places (no dealer
  // is published).
  for (int turn = 0; turn < 3; ++turn) {
    for (const char* p : {"/Pieces/G", "/Pieces/R", "/Pieces/B"}) EXPECT_TRUE(piece(p)->activeSelf());
    EXPECT_EQ(piece("/Pieces/G")->position().x, -3);
    EXPECT_EQ(piece("/Pieces/B")->position().x, 3);
    shown.push_back(sprite("/Pieces/G"));
    EXPECT_EQ(data->green.size(), 3u - turn);
    EXPECT_EQ(std::count(data->green.begin(), data->green.end(), shown.back()), 0);
    EXPECT_FALSE(run.at("/LevelClear")->activeSelf());
    for (const char* p : {"/Pieces/G", "/Pieces/R", "/Pieces/B"}) piece(p)->setActive(false);
    data->CreatObject();
  }
  // Red had one picture fewer: the fourth turn cannot be dealt, so the level ends, said once.
  EXPECT_TRUE(run.at("/LevelClear")->activeSelf());
  EXPECT_FALSE(piece("/Pieces/G")->activeSelf());
  EXPECT_EQ(std::count_if(run.logs.begin(), run.logs.end(),
                          [](const std::string& l) { return l.find("ran out") != std::string::npos; }),
            1);
  std::sort(shown.begin(), shown.end(), [](auto& a, auto& b) { return a.name < b.name; });
  EXPECT_EQ(std::unique(shown.begin(), shown.end()), shown.end()) << "no picture twice";
  for (const Sprite& s : shown) EXPECT_NE(std::find(greenAll.begin(), greenAll.end(), s), greenAll.end());
  EXPECT_TRUE(MatchShapeCollision::moveCheck.empty());
}

TEST(ToysBoxes, IgnoreCollidersWithoutAPieceAndForgetBoxesOfEarlierScenes) {
  { ToysRun earlier; }
  ToysRun run;
  auto* box = run.at("/Box")->get<ToyCollision>();
  ASSERT_TRUE(box);
  // Only the box of the scene now loaded is listed.
  ASSERT_EQ(ToyCollision::moveCheck.size(), 1u);
  EXPECT_EQ(ToyCollision::moveCheck[0].get(), box);
  ToyCollision::val = 2;
  box->onTriggerEnter(*run.at("/Stone")->get<BoxCollider2D>());
  EXPECT_EQ(ToyCollision::val, 2);
  EXPECT_FALSE(box->ismoving);
  EXPECT_FALSE(ToyCollision::ChecKIsANimPlaying());
  ToyCollision::val = 0;
}

}  // namespace
}  // namespace bz
