// Piano, dance and lullabies: what a script cannot see (the frame a note starts in, how the
// character's animation value is drawn, a button with two colliders). The keyboards'
// touch rules, the dance floor's fade and the lullaby chain are in tests/scripts/piano_*.txt.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "games/piano/button_clicked_paino.h"
#include "games/piano/game_controller.h"
#include "games/piano/multi_touch.h"
#include "games/piano/piano_controller.h"
#include "games/piano/touch_controller.h"
#include "platform/animation.h"
#include "platform/audio_source.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/log.h"
#include "tests/test_support.h"

namespace bz {
namespace {

const std::string kPianoFixtures = std::string(BIMZEL_FIXTURES) + "/piano/";

struct PianoEvents {
  std::vector<std::pair<int64_t, std::string>> audio;  // frame, object
  std::vector<std::string> logs;
  EventSink old;
  explicit PianoEvents(Engine& e) {
    old = setEventSink([this, &e](const std::string& ev, nlohmann::json f) {
      if (ev == "audio") audio.push_back({e.frameCount(), f.value("object", "")});
      if (ev == "log") logs.push_back(f.value("text", ""));
    });
  }
  ~PianoEvents() { setEventSink(old); }
};

void pianoTouch(Engine& e, int finger, RawTouch::Kind kind, Vec2 world) {
  e.service<Input>().feed({finger, kind, Camera::main()->worldToScreen({world.x, world.y, 0})});
}

// Lands a finger on a tile and lifts it: the frame it landed in.
int64_t pianoTap(Engine& e, int finger, Vec2 at) {
  pianoTouch(e, finger, RawTouch::Down, at);
  e.frame();
  const int64_t landed = e.frameCount();
  pianoTouch(e, finger, RawTouch::Up, at);
  e.frame();
  return landed;
}

TEST(PianoKeyboard, NotesStartInTheFrameOfTheTouch) {
  Engine e(test::contentConfig());
  ASSERT_EQ(e.loadSceneNow("piano"), "");
  for (int i = 0; i < 5; ++i) e.frame();
  PianoEvents ev(e);
  pianoTouch(e, 0, RawTouch::Down, {-6.3f, -3});
  pianoTouch(e, 1, RawTouch::Down, {-2.1f, -3});
  e.frame();
  const int64_t landed = e.frameCount();
  pianoTouch(e, 0, RawTouch::Move, {-3.5f, -3});
  e.frame();
  const int64_t slid = e.frameCount();
  using A = std::vector<std::pair<int64_t, std::string>>;
  EXPECT_EQ(ev.audio,
            (A{{landed, "/Keyboard/Tile_C4"}, {landed, "/Keyboard/Tile_F4"}, {slid, "/Keyboard/Tile_E4"}}));
}

// The value is drawn again only when the tile differs from the one played last, by either
// finger; it always reaches the character's parameter; a maxAnim of 0 or 1 always gives 0.
TEST(PianoKeyboard, CharacterValueRedrawnOnlyForAnotherTile) {
  struct Case {
    int maxAnim;
    bool alternate;  // A and B by turns, else A again and again
    bool expectChange;
  };
  for (const Case& c :
       {Case{4, false, false}, Case{4, true, true}, Case{1, true, false}, Case{0, true, false}}) {
    SCOPED_TRACE(std::to_string(c.maxAnim) + (c.alternate ? " alternating" : " same tile"));
    Engine e(test::contentConfig());
    ASSERT_EQ(e.loadSceneFileNow(kPianoFixtures + "keys.json"), "");
    e.frame();
    auto* tc = e.findPath("/Keyboard")->get<TouchController>();
    auto* singer = e.findPath("/Singer")->get<Animator>();
    tc->maxAnim = c.maxAnim;
    pianoTap(e, 0, {-3, -2});
    const int first = tc->valAnim;
    bool changed = false;
    for (int i = 0; i < 24; ++i) {
      const Vec2 at = c.alternate && i % 2 == 0 ? Vec2{-1, -2} : Vec2{-3, -2};
      pianoTap(e, i % 2, at);  // both fingers share the last tile's name
      EXPECT_EQ(singer->getInteger("dance"), tc->valAnim);
      EXPECT_GE(tc->valAnim, 0);
      EXPECT_LT(tc->valAnim, std::max(1, c.maxAnim));
      changed |= tc->valAnim != first;
    }
    EXPECT_EQ(changed, c.expectChange);
    if (c.maxAnim <= 1) {
      EXPECT_EQ(tc->valAnim, 0);
    }
  }
}

// Only shows effects: the tile a finger lands on and every other tile it slides over; lifting
// hides nothing and the start tile stays the one it landed on.
TEST(PianoKeyboard, MultiTouchShowsEffectsAndHidesNone) {
  Engine e(test::contentConfig());
  ASSERT_EQ(e.loadSceneFileNow(kPianoFixtures + "multi.json"), "");
  e.frame();
  auto* mt = e.findPath("/Keys")->get<multiTouch>();
  auto fx = [&](const char* tile) { return e.findPath(std::string("/Keys/") + tile + "/Fx")->activeSelf(); };
  pianoTouch(e, 1, RawTouch::Down, {3, 0});  // no effect object: nothing to show
  pianoTouch(e, 0, RawTouch::Down, {-3, 0});
  e.frame();
  EXPECT_TRUE(fx("A"));
  EXPECT_EQ(mt->TouchTile1.get(), e.findPath("/Keys/A"));
  EXPECT_EQ(mt->TouchTile2.get(), e.findPath("/Keys/Bare"));
  pianoTouch(e, 0, RawTouch::Move, {-1, 0});
  e.frame();
  pianoTouch(e, 0, RawTouch::Move, {1, 0});
  e.frame();
  pianoTouch(e, 0, RawTouch::Up, {1, 0});
  pianoTouch(e, 1, RawTouch::Up, {3, 0});
  e.frame();
  EXPECT_TRUE(fx("A") && fx("B") && fx("C"));
  EXPECT_EQ(mt->TouchTile1.get(), e.findPath("/Keys/A"));
  mt->DisableTile(e.findPath("/Keys/C"), false);
  EXPECT_FALSE(e.findPath("/Keys/C")->activeSelf());
}

TEST(PianoKeyboard, TileWithoutTilesControllerPlaysNothingButTakesTheSlot) {
  Engine e(test::contentConfig());
  ASSERT_EQ(e.loadSceneFileNow(kPianoFixtures + "keys.json"), "");
  e.frame();
  PianoEvents ev(e);
  auto* tc = e.findPath("/Keyboard")->get<TouchController>();
  pianoTouch(e, 1, RawTouch::Down, {1, -2});
  e.frame();
  EXPECT_TRUE(tc->isClicked2);
  EXPECT_EQ(tc->hit2.get(), e.findPath("/Keyboard/Bare"));
  EXPECT_TRUE(ev.audio.empty());
  pianoTouch(e, 1, RawTouch::Up, {1, -2});
  e.frame();
  EXPECT_FALSE(tc->isClicked2);
}

// Each collider is tested on its own, but the point query names one collider: where box and
// circle overlap only the one it returns passes, so a press never sends the message twice.
TEST(PianoButton, PressedThroughEitherColliderOnceAndScalesBack) {
  for (Vec2 at : {Vec2{3, 2}, Vec2{3.75f, 2.75f}}) {  // both colliders; the box's corner only
    Engine e(test::contentConfig());
    ASSERT_EQ(e.loadSceneFileNow(kPianoFixtures + "keys.json"), "");
    e.frame();
    PianoEvents ev(e);
    GameObject* button = e.findPath("/Button");
    pianoTouch(e, 0, RawTouch::Down, at);
    e.frame();
    EXPECT_EQ(std::count(ev.logs.begin(), ev.logs.end(), "receiver: ping"), 1);
    EXPECT_FLOAT_EQ(button->localScale().x, 0.8f);
    for (int i = 0; i < 10; ++i) e.frame();  // held: no further press
    EXPECT_EQ(std::count(ev.logs.begin(), ev.logs.end(), "receiver: ping"), 1);
    EXPECT_FLOAT_EQ(button->localScale().x, 1.0f);
  }
}

TEST(PianoSelection, ShownFriendOnlyStopsTheTuneAndFirstChoiceIsTheDefault) {
  GameController::temp.clear();
  Engine e(test::contentConfig());
  ASSERT_EQ(e.loadSceneNow("piano"), "");
  for (int i = 0; i < 3; ++i) e.frame();
  EXPECT_EQ(GameController::temp, "Monkey");
  EXPECT_EQ(GameController::tempholder.get(), e.findPath("/Pets/Cat"));
  EXPECT_TRUE(e.findPath("/Pets/Cat")->activeInHierarchy());
  PianoEvents ev(e);
  auto* tunes = e.findPath("/Tunes")->get<AudioSource>();
  auto* dog = e.findPath("/Buttons/DogButton")->get<PianoController>();
  dog->GotoNextLullaby();
  EXPECT_TRUE(e.findPath("/Pets/Dog")->activeInHierarchy());
  EXPECT_FALSE(e.findPath("/Pets/Cat")->activeInHierarchy());
  EXPECT_TRUE(tunes->isPlaying());
  EXPECT_EQ(ev.audio.size(), 1u);
  dog->GotoNextLullaby();  // already shown: the tune stops and does not start again
  EXPECT_FALSE(tunes->isPlaying());
  EXPECT_EQ(ev.audio.size(), 1u);
  EXPECT_TRUE(e.findPath("/Pets/Dog")->activeInHierarchy());
}

}  // namespace
}  // namespace bz
