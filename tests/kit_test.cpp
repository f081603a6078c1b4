// The gameplay kit: faces, tween behaviours, timed props, the click-effect pool, bounded drags,
// the level-clear overlays, and the kit scene played headless (wrong drops, level clears,
// autoplay). Drag-and-drop rules that a script reaches are in tests/scripts/kit_*.txt.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "kit/click_particles_play.h"
#include "kit/eye_animation.h"
#include "kit/eye_controller.h"
#include "kit/eyes_look_at.h"
#include "kit/eyes_sprite_controler.h"
#include "kit/move_tween_helper.h"
#include "kit/toggle_sprites.h"
#include "platform/animation.h"
#include "platform/audio_source.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/sprite.h"
#include "platform/ui.h"
#include "tests/app_run.h"
#include "tests/test_support.h"

namespace bz {
namespace {

using nlohmann::json;

const std::string kKit = BIMZEL_FIXTURES "/kit/";

// --- in-process runs of a fixture ------------------------------------------------------------

struct KitRig : test::SceneRun {
  explicit KitRig(const std::string& fixture, uint64_t seed = 1) : SceneRun(seed) {
    EXPECT_EQ(engine.loadSceneFileNow(kKit + fixture), "");
  }
  std::string sprite(const std::string& path) { return get<SpriteRenderer>(path).sprite.name; }
  Vec2 screen(float x, float y) { return Camera::main()->worldToScreen({x, y, 0}); }
  void touch(RawTouch::Kind k, float x, float y) { engine.service<Input>().feed({0, k, screen(x, y)}); }
  void pointer(RawPointer::Kind k, float x, float y) {
    engine.service<Input>().feedPointer({k, screen(x, y)});
  }
  // Whether an event of `kind` came with `field` equal to `value`.
  bool saw(const std::string& kind, const std::string& field, const std::string& value) const {
    for (auto& e : events)
      if (e["event"] == kind && e.value(field, "") == value) return true;
    return false;
  }
};

// --- headless runs of the app ----------------------------------------------------------------

using test::AppRun;
using test::runApp;

// A scene the game loaded, or one it asked for that is not there yet (logged by name).
const json* loadOf(const AppRun& r, const std::string& name) {
  const json* e = r.find("scene", [&](const json& j) { return j["name"] == name; });
  if (!e)
    e = r.find("log", [&](const json& j) {
      return j["text"].get<std::string>().find("of scene \"" + name + "\"") != std::string::npos;
    });
  return e;
}

// --- faces -----------------------------------------------------------------------------------

TEST(KitFaces, EyeControllerSequencesEachEndInNormalEyes) {
  KitRig r("props.json");
  auto& eyes = r.get<EyeController>("/Face");
  EXPECT_EQ(EyeController::instacne.get(), &eyes);
  auto shown = [&] {
    std::string s;
    for (const char* n : {"Normal", "Happy", "Angry"})
      if (r.at(std::string("/Face/") + n).activeSelf()) s += n;
    return s;
  };
  eyes.BeAngry();
  EXPECT_EQ(shown(), "Angry");
  eyes.MakeHappy(0.5f);
  EXPECT_EQ(shown(), "Happy");
  r.until(0.3);
  eyes.MakeAngry(0.5f);
  EXPECT_EQ(shown(), "Angry");
  // The happy sequence ends first and shows normal eyes, though the angry one still runs.
  r.until(0.55);
  EXPECT_EQ(shown(), "Normal");
  r.until(0.7);
  eyes.BeAngry();
  r.until(0.85);
  EXPECT_EQ(shown(), "Normal");
}

TEST(KitFaces, SpriteFacesTurnSadOrHappyAndBack) {
  KitRig r("props.json");
  r.frames(1);  // the faces publish themselves on their first frame
  ASSERT_TRUE(EyesSpriteControler::instance);
  ASSERT_TRUE(EyesSpriteControler::instance2);
  auto& face = *EyesSpriteControler::instance;
  EXPECT_EQ(face.gameObject()->name(), "Face");
  EXPECT_EQ(EyesSpriteControler::instance2->gameObject()->name(), "Face2");
  auto tongue = [&] { return r.get<SpriteRenderer>("/Face/Tongue").enabled(); };

  // Held: the tongue hides until the face is normal again.
  face.startSequence(face.MakeSad(0.5f, true));
  EXPECT_EQ(r.sprite("/Face/Eyes"), "eyes_angry");
  EXPECT_EQ(r.sprite("/Face/Lip"), "mouth_sad");
  EXPECT_FALSE(tongue());
  r.until(0.3);
  face.SadExperssion(0.5f, true);  // a second one within the delay
  r.until(0.55);
  EXPECT_EQ(r.sprite("/Face/Eyes"), "eyes_normal");  // normal when the first one ends
  EXPECT_EQ(r.sprite("/Face/Lip"), "mouth_smile");
  r.until(0.9);
  EXPECT_TRUE(tongue());

  // Without isNormal the sad face stays, and the tongue comes back at once.
  face.SadExperssion(0.5f, false);
  r.until(2);
  EXPECT_EQ(r.sprite("/Face/Lip"), "mouth_sad");
  EXPECT_TRUE(tongue());

  // A happy face without eyes changes only its mouth.
  EyesSpriteControler::instance2->HappyExperssion(0.5f, true);
  EXPECT_EQ(r.sprite("/Face2/Lip"), "mouth_happy");
  r.until(2.6);
  EXPECT_EQ(r.sprite("/Face2/Lip"), "");  // its Lipnormal is unset
}

TEST(KitFaces, BlinkKeepsTheSpriteSeenAtActivation) {
  KitRig r("props.json");
  EXPECT_EQ(r.sprite("/Blink"), "eyelid");  // the first blink comes at once
  r.until(0.25);
  EXPECT_EQ(r.sprite("/Blink"), "eye_white");
  // Deactivated while closed, it takes the closed sprite for the open one.
  r.until(2);
  r.at("/Blink").setActive(false);
  r.get<SpriteRenderer>("/Blink").setSpriteName("eyelid");
  r.at("/Blink").setActive(true);
  EXPECT_EQ(r.get<EyeAnimation>("/Blink").intialSprite.name, "eyelid");
  std::vector<std::string> seen;
  for (int i = 0; i < 180; ++i) {
    r.frames(1);
    seen.push_back(r.sprite("/Blink"));
  }
  for (auto& s : seen) EXPECT_EQ(s, "eyelid");
}

TEST(KitFaces, PupilGlidesTowardsTheFingerThenBack) {
  KitRig r("props.json");
  r.frames(1);
  r.pointer(RawPointer::Down, 9, 0);  // far to the right
  r.until(0.25);
  float x = r.at("/Pupil").position().x;
  EXPECT_NEAR(x, 2.025, 0.004);  // 0.1 units a second
  r.until(0.6);
  EXPECT_NEAR(r.at("/Pupil").position().x, 2.05, 1e-3);  // at most clampValue from rest
  r.pointer(RawPointer::Move, 2, 9);                     // straight above: sticks to the new offset
  r.frames(2);
  EXPECT_NEAR(r.at("/Pupil").position().y, 0.05, 2e-3);
  // The local pupil snaps home in the release frame; the other glides back at 0.01 a second.
  r.pointer(RawPointer::Up, 2, 9);
  r.frames(1);
  EXPECT_NEAR(r.at("/Head/Pupil").localPosition().x, 0.5, 1e-5);
  EXPECT_NEAR(r.at("/Head/Pupil").localPosition().y, 0, 1e-5);
  EXPECT_GT(r.at("/Pupil").position().y, 0.04);
  r.until(r.engine.time() + 5.2);
  EXPECT_NEAR(r.at("/Pupil").position().x, 2, 1e-4);
  EXPECT_NEAR(r.at("/Pupil").position().y, 0, 1e-4);
  EXPECT_TRUE(r.get<Eyes_LookAt>("/Pupil").GotoDirection);
}

// --- tween behaviours ------------------------------------------------------------------------

TEST(KitTweens, MoveTweenHelperRecordsItsStartAndPutsItBack) {
  KitRig r("props.json");
  auto& mover = r.get<MoveTweenHelper>("/Mover");
  r.until(0.5);
  Vec3 p = r.at("/Mover").position();
  EXPECT_NEAR(p.x, -2, 0.1);
  EXPECT_EQ(p.z, 0);  // EndPoint's z is not used
  // Disabled in the middle: back at the recorded place, and it stays there.
  mover.setEnabled(false);
  EXPECT_EQ(r.at("/Mover").position(), Vec3(-4, -2, 0));
  r.until(0.8);
  EXPECT_EQ(r.at("/Mover").position(), Vec3(-4, -2, 0));
  // Enabled again: records where it is now and moves once more.
  r.at("/Mover").setPosition({-4, -1, 0});
  mover.setEnabled(true);
  EXPECT_EQ(mover.intPos, Vec3(-4, -1, 0));
  r.until(1.9);
  EXPECT_NEAR(r.at("/Mover").position().x, 0, 1e-4);
  EXPECT_NEAR(r.at("/Mover").position().y, -2, 1e-4);

  // playOnce: recorded, but still until PlayTween.
  EXPECT_EQ(r.get<MoveTweenHelper>("/MoverOnce").intPos, Vec3(-4, -3, 0));
  EXPECT_EQ(r.at("/MoverOnce").position(), Vec3(-4, -3, 0));
  Behaviour::sendMessage(&r.at("/MoverOnce"), "PlayTween");
  r.until(3);
  EXPECT_NEAR(r.at("/MoverOnce").position().x, 0, 1e-4);
}

TEST(KitTweens, PianoMoveHelperStartsOnceAndIgnoresDisabling) {
  KitRig r("props.json");
  auto& mover = r.get<MoveTweenHelper_paino>("/MoverP");
  r.until(0.5);
  mover.setEnabled(false);
  float x = r.at("/MoverP").position().x;
  EXPECT_GT(x, -3);
  r.until(1.1);
  EXPECT_NEAR(r.at("/MoverP").position().x, 0, 1e-4);  // its move went on
  r.at("/MoverP").setPosition({-4, -4, 0});
  mover.setEnabled(true);
  r.until(1.6);
  EXPECT_EQ(r.at("/MoverP").position(), Vec3(-4, -4, 0));  // and does not start again
}

TEST(KitTweens, ShakerWobblesAfterItsDelaysAndSettles) {
  KitRig r("props.json");
  float rotMost = 0, scaleMost = 0;
  while (r.engine.time() < 1.2) {
    r.frames(1);
    double t = r.engine.time();
    float rot = std::fabs(r.at("/Shaker").rotation());
    float sc = std::fabs(r.at("/Shaker").localScale().x - 1);
    if (t < 0.28) {
      EXPECT_EQ(rot, 0) << t;
    }
    if (t < 0.58) {
      EXPECT_EQ(sc, 0) << t;
    }
    rotMost = std::max(rotMost, rot);
    scaleMost = std::max(scaleMost, sc);
  }
  EXPECT_GT(rotMost, 4);
  EXPECT_GT(scaleMost, 0.05);
  EXPECT_NEAR(r.at("/Shaker").rotation(), 0, 1e-3);
  EXPECT_NEAR(r.at("/Shaker").localScale().x, 1, 1e-3);
}

TEST(KitTweens, ScaleAndRotateHelpersUndoWhenDisabled) {
  KitRig r("props.json");
  r.until(1.1);
  EXPECT_EQ(r.at("/Scaler").localScale(), Vec3(2, 3, 1));
  EXPECT_NEAR(r.at("/Turner").rotation(), 90, 1e-3);
  r.at("/Scaler").getBehaviour("ScaleTweenHelper")->setEnabled(false);
  r.at("/Turner").getBehaviour("RotateTweenHelper")->setEnabled(false);
  r.until(1.5);
  EXPECT_EQ(r.at("/Scaler").localScale(), Vec3(0, 0, 1));  // invisible until enabled again
  EXPECT_NEAR(r.at("/Turner").rotation(), 10, 1e-3);
  r.at("/Scaler").getBehaviour("ScaleTweenHelper")->setEnabled(true);
  r.until(2.6);
  EXPECT_EQ(r.at("/Scaler").localScale(), Vec3(2, 3, 1));
}

TEST(KitTweens, SwaptwoPosEnablesBothMovesWhetherOrNotItSwaps) {
  bool seen[2] = {false, false};
  for (uint64_t seed = 1; seed < 40 && !(seen[0] && seen[1]); ++seed) {
    KitRig r("props.json", seed);
    auto& a = r.get<MoveTweenHelper>("/A");
    auto& b = r.get<MoveTweenHelper>("/B");
    EXPECT_TRUE(a.enabled() && b.enabled());
    bool swapped = r.at("/A").position().x == 5;
    seen[swapped] = true;
    // Each keeps moving along its own column: positions and end points went together.
    EXPECT_EQ(a.EndPoint.x, r.at("/A").position().x);
    EXPECT_EQ(b.EndPoint.x, r.at("/B").position().x);
    r.until(2.1);
    EXPECT_NEAR(r.at("/A").position().y, 0, 1e-4);
    EXPECT_NEAR(r.at("/B").position().y, 0, 1e-4);
  }
  EXPECT_TRUE(seen[0] && seen[1]);
}

TEST(KitTweens, HandShowsLateLoopsAndGoesOnATap) {
  {
    KitRig r("props.json");
    r.until(1.45);
    EXPECT_FALSE(r.get<SpriteRenderer>("/Hand").enabled());
    r.until(1.5 + 0.45 + 0.02);
    EXPECT_TRUE(r.get<SpriteRenderer>("/Hand").enabled());
    float x = r.at("/Hand").position().x;
    EXPECT_GT(x, 1);  // on its way to the target
    EXPECT_LT(x, 6);
    r.until(1.5 + 0.85);
    EXPECT_GT(r.at("/Hand").position().x, 5.5);
    r.until(1.5 + 0.95);
    EXPECT_LT(r.at("/Hand").position().x, 2);  // each loop starts from the start again
  }
  KitRig r("props.json");
  r.until(0.5);
  r.touch(RawTouch::Down, 0, 3);
  r.frames(2);
  r.touch(RawTouch::Up, 0, 3);
  r.until(3);
  EXPECT_FALSE(r.at("/Hand").activeSelf());
  EXPECT_FALSE(r.get<SpriteRenderer>("/Hand").enabled());
}

TEST(KitTweens, MoveUpDownStartsOutBeforeTheWayBackEnds) {
  KitRig r("props.json");
  r.until(1.0);
  EXPECT_NEAR(r.at("/Bob").localPosition().y, 2, 0.05);
  r.until(1.4);
  float back = r.at("/Bob").localPosition().y;
  EXPECT_LT(back, 2);
  EXPECT_GT(back, 0.5);  // still on its way back
  r.until(1.6);
  EXPECT_GT(r.at("/Bob").localPosition().y, back);  // already going out again
}

// --- timed props -----------------------------------------------------------------------------

TEST(KitProps, TimedSwitchesActAfterEachActivation) {
  KitRig r("props.json");
  r.until(0.45);
  EXPECT_FALSE(r.at("/Shown").activeSelf());
  EXPECT_TRUE(r.at("/SelfHider").activeSelf());
  r.until(0.55);
  EXPECT_TRUE(r.at("/Shown").activeSelf());
  EXPECT_FALSE(r.at("/SelfHider").activeSelf());
  r.at("/SelfHider").setActive(true);
  r.until(1.0);
  EXPECT_TRUE(r.at("/SelfHider").activeSelf());
  r.until(1.1);
  EXPECT_FALSE(r.at("/SelfHider").activeSelf());
}

TEST(KitProps, SpriteOnOffFlipsOnceOrOnEachCall) {
  KitRig r("props.json");
  auto on = [&](const char* p) { return r.get<SpriteRenderer>(p).enabled(); };
  r.until(0.45);
  EXPECT_TRUE(on("/BlinkOnce"));
  r.until(0.55);
  EXPECT_FALSE(on("/BlinkOnce"));
  r.until(3);
  EXPECT_FALSE(on("/BlinkOnce"));
  EXPECT_TRUE(on("/BlinkOnClick"));
  Behaviour::sendMessage(&r.at("/BlinkOnClick"), "OnClickSpriteOnOff");
  EXPECT_FALSE(on("/BlinkOnClick"));
  Behaviour::sendMessage(&r.at("/BlinkOnClick"), "OnClickSpriteOnOff");
  EXPECT_TRUE(on("/BlinkOnClick"));
}

TEST(KitProps, ToggleSpritesCyclesWithFreshWaits) {
  KitRig r("props.json");
  EXPECT_EQ(r.sprite("/ToggleOne"), "sparkle");
  std::vector<std::string> order;
  std::vector<double> at;
  std::vector<float> waits;
  auto& t = r.get<ToggleSprites>("/ToggleRandom");
  waits.push_back(t.toggleAfterTime);
  order.push_back(r.sprite("/ToggleRandom"));
  at.push_back(0);
  while (r.engine.time() < 5) {
    r.frames(1);
    EXPECT_EQ(r.sprite("/ToggleOne"), "sparkle");
    if (r.sprite("/ToggleRandom") != order.back()) {
      order.push_back(r.sprite("/ToggleRandom"));
      at.push_back(r.engine.time());
    }
    if (t.toggleAfterTime != waits.back()) waits.push_back(t.toggleAfterTime);
  }
  ASSERT_GE(order.size(), 6u);
  for (size_t i = 0; i < 6; ++i)
    EXPECT_EQ(order[i], (std::vector<std::string>{"star", "sparkle", "moon"})[i % 3]);
  for (size_t i = 1; i < at.size(); ++i) {
    EXPECT_GE(at[i] - at[i - 1], 0.2 - 0.02);
    EXPECT_LE(at[i] - at[i - 1], 0.8 + 0.02);
  }
  EXPECT_GE(waits.size(), order.size() - 1);  // a new wait after every sprite
}

TEST(KitProps, ScaleEffectPulsesFromItsRestScale) {
  KitRig r("props.json");
  r.until(0.5);
  Vec3 s = r.at("/Pulse").localScale();
  EXPECT_NEAR(s.x, 1.5, 0.02);
  EXPECT_NEAR(s.z, 0, 0.02);
  r.until(0.75);  // part-shrunk on its way back
  r.at("/Pulse").setActive(false);
  r.at("/Pulse").setActive(true);
  r.frames(1);
  EXPECT_NEAR(r.at("/Pulse").localScale().x, 2, 0.05);
  r.until(1.3);
  EXPECT_NEAR(r.at("/Pulse").localScale().x, 1.5, 0.05);  // the same depth as the first pulse
}

TEST(KitProps, AnimationHelpersDriveTheAnimator) {
  KitRig r("anim.json");
  auto& jumper = r.get<Animator>("/Jumper");
  auto& hopper = r.get<Animator>("/Hopper");
  r.frames(1);
  // A tap anywhere makes the character jump; its animation calls walking at the end.
  r.touch(RawTouch::Down, -7, 4);
  r.frames(2);
  EXPECT_EQ(jumper.getInteger("movement"), 1);
  EXPECT_FALSE(r.at("/Hint").activeSelf());
  EXPECT_EQ(jumper.currentStateName(), "Jump");
  r.touch(RawTouch::Up, -7, 4);
  r.until(0.7);
  EXPECT_EQ(jumper.getInteger("movement"), 0);
  EXPECT_EQ(jumper.currentStateName(), "Idle");
  EXPECT_TRUE(r.saw("log", "text", "Come"));
  Behaviour::sendMessage(&r.at("/Jumper"), "AnimReseter");
  EXPECT_EQ(jumper.getInteger("pose"), -1);

  // AnimTrigger plays its state every `delay` seconds, the first time `delay` after activation.
  EXPECT_EQ(hopper.currentStateName(), "Idle");
  r.until(0.95);
  EXPECT_EQ(hopper.currentStateName(), "Idle");
  r.until(1.05);
  EXPECT_EQ(hopper.currentStateName(), "Hop");

  // AnimationRebind: each activation starts "panelsimple" from the default pose, with a sound.
  r.at("/Panel").setActive(true);
  EXPECT_TRUE(r.get<Animator>("/Panel").isPlaying("panelsimple"));
  r.until(1.6);
  EXPECT_GT(r.at("/Panel").position().x, 5);
  r.at("/Panel").setActive(false);
  r.at("/Panel").setActive(true);
  EXPECT_NEAR(r.at("/Panel").position().x, 1, 1e-5);
  EXPECT_TRUE(r.saw("sound", "name", "itemMovein"));
}

TEST(KitProps, ScreenPanelsSlideAndStripsScroll) {
  KitRig r("props.json");
  auto y = [&](const char* p) { return r.get<RectTransform>(p).anchoredPos.y; };
  r.until(0.25);
  EXPECT_NEAR(y("/Canvas/Panel"), -265, 1e-3);
  EXPECT_NEAR(r.get<RectTransform>("/Canvas/Panel").anchoredPos.x, 40, 1e-3);
  r.until(1.9);
  EXPECT_NEAR(y("/Canvas/Strip"), -120 + 57, 1.5);  // 30 units a second
  EXPECT_NEAR(y("/Canvas/Strip1"), -5, 1.5);        // 50 a second: nearly there...
  r.until(2.5);
  EXPECT_NEAR(y("/Canvas/Strip1"), -100 + 25, 1.5);  // ...and round again from its start
}

TEST(KitProps, ContactsRevealOrHideAPicture) {
  KitRig r("contacts.json");
  r.until(1);  // the balls have landed on the covers
  EXPECT_EQ(r.get<SpriteRenderer>("/Picture").maskInteraction, MaskInteraction::VisibleOutsideMask);
  EXPECT_TRUE(r.get<SpriteRenderer>("/Picture2").enabled());
  r.at("/Ball").setPosition({-3, 4});
  r.at("/Ball2").setPosition({3, 4});
  r.frames(2);
  EXPECT_EQ(r.get<SpriteRenderer>("/Picture").maskInteraction, MaskInteraction::None);
  EXPECT_FALSE(r.get<SpriteRenderer>("/Picture2").enabled());
}

// --- the click-effect pool -------------------------------------------------------------------

TEST(KitParticles, EffectsLeaveThePoolWhilePlayingAndComeBack) {
  KitRig r("props.json");
  GameObject& pool = r.at("/Pool");
  GameObject& fx0 = r.at("/Pool/Fx0");
  GameObject& fx1 = r.at("/Pool/Fx1");
  Vec3 w0 = fx0.position(), w1 = fx1.position();
  fx0.setActive(true);
  EXPECT_EQ(fx0.parent(), &r.at("/Playing"));
  EXPECT_EQ(fx0.position(), w0);
  EXPECT_TRUE(fx0.get<ParticleSystem>()->isEmitting());
  EXPECT_EQ(pool.childCount(), 1u);
  fx1.setActive(true);
  EXPECT_EQ(pool.childCount(), 0u);  // every effect is out: a touch now shows nothing
  r.until(1.05);
  EXPECT_EQ(pool.childCount(), 2u);
  EXPECT_FALSE(fx0.activeSelf());
  EXPECT_FALSE(fx1.activeSelf());
  EXPECT_EQ(fx0.parent(), &pool);
  EXPECT_NEAR(fx0.position().x, w0.x, 1e-5);
  EXPECT_NEAR(fx1.position().x, w1.x, 1e-5);
}

TEST(KitParticles, ClickFxTemplateIsAPoolOfIdleEffects) {
  KitRig r("drags.json");
  GameObject* fx = r.engine.instantiate("clickfx");
  ASSERT_NE(fx, nullptr);
  GameObject* pool = fx->findChild("Pool");
  ASSERT_NE(pool, nullptr);
  ASSERT_EQ(pool->childCount(), 6u);
  GameObject* one = pool->child(size_t(rng().range(0, 6)));
  EXPECT_FALSE(one->activeSelf());
  one->setPosition({3, 2, 0});
  one->setActive(true);
  EXPECT_EQ(one->parent(), fx->findChild("Playing"));
  EXPECT_EQ(pool->childCount(), 5u);
  r.frames(2);
  EXPECT_GT(one->get<ParticleSystem>()->particleCount(), 0);
  r.until(r.engine.time() + 1.05);
  EXPECT_EQ(pool->childCount(), 6u);
  EXPECT_EQ(one->position(), Vec3(3, 2, 0));
}

// --- bounded drags ---------------------------------------------------------------------------

TEST(KitDrags, BoundedDragsStayInTheirRectangles) {
  KitRig r("drags.json");
  r.frames(1);
  // Draging_Zup trails the finger and stays where it is let go; its hint goes at the press.
  r.touch(RawTouch::Down, 0, 0);
  r.frames(1);
  EXPECT_FALSE(r.at("/Hint").activeSelf());
  r.touch(RawTouch::Move, 1, 0);
  r.frames(1);
  float x1 = r.at("/Zup").position().x;
  EXPECT_NEAR(x1, 1.0f / 60 * 2.4f, 1e-4);  // a fraction of the way per frame
  r.touch(RawTouch::Move, 5, 5);
  r.until(3);
  Vec3 p = r.at("/Zup").position();
  EXPECT_EQ(p, Vec3(2, 1, -2));
  r.touch(RawTouch::Up, 5, 5);
  r.frames(30);
  EXPECT_EQ(r.at("/Zup").position(), Vec3(2, 1, -2));

  // MoveBear follows the pointer inside its box, z = 0.
  r.pointer(RawPointer::Down, -6, -3);
  r.frames(1);
  r.pointer(RawPointer::Move, -5, -2.5f);
  r.frames(1);
  EXPECT_NEAR(r.at("/Bear").position().x, -5, 1e-4);
  EXPECT_NEAR(r.at("/Bear").position().y, -2.5, 1e-4);
  r.pointer(RawPointer::Move, 0, 5);
  r.frames(1);
  EXPECT_EQ(r.at("/Bear").position(), Vec3(-4, -2, 0));
  r.pointer(RawPointer::Up, 0, 5);

  // moveBoat: half the sideways tilt per frame, whatever the frame time; z = -2.
  r.engine.service<Input>().setAcceleration({0.2f, 0, -1});
  r.frames(1);
  EXPECT_NEAR(r.at("/Boat").position().x, 0.1, 1e-5);
  EXPECT_EQ(r.at("/Boat").position().z, -2);
  r.frames(100);
  EXPECT_EQ(r.at("/Boat").position().x, 3);
}

// --- level clear -----------------------------------------------------------------------------

TEST(KitLevelClear, PianoOverlayClosesItselfAndGivesTheMusicBack) {
  KitRig r("levelclear_p.json");
  r.frames(1);
  EXPECT_FALSE(r.at("/Off").activeSelf());
  EXPECT_TRUE(r.saw("audio", "clip", "sounds/celbartion"));  // its own source plays the celebration
  r.until(0.35);
  EXPECT_FALSE(r.at("/Overlay/Clear/Character").activeSelf());
  r.until(0.45);
  EXPECT_TRUE(r.at("/Overlay/Clear/Character").activeSelf());
  Behaviour::sendMessage(&r.at("/Overlay/Clear"), "ActiveParticles");
  Behaviour::sendMessage(&r.at("/Overlay/Clear"), "MaskInter");
  EXPECT_EQ(r.get<SpriteRenderer>("/Overlay/Clear/Img").maskInteraction, MaskInteraction::None);
  EXPECT_TRUE(r.at("/Overlay/Clear/Star").activeSelf());
  Behaviour::sendMessage(&r.at("/Overlay/Clear"), "PlayCel");
  double cel = r.engine.time();
  r.until(cel + 3.05);
  EXPECT_FALSE(r.at("/Overlay/Clear/Star").activeSelf());
  EXPECT_TRUE(r.at("/Overlay").activeSelf());
  r.until(cel + 3.45);
  EXPECT_FALSE(r.at("/Overlay").activeSelf());
  EXPECT_TRUE(r.get<AudioSource>("/Music").enabled());
  EXPECT_NEAR(r.at("/Overlay/Clear/Moving").localPosition().y, 9, 1e-4);
  EXPECT_EQ(r.engine.activeScene()->name(), "levelclear_p");
}

// The overlay of the game scenes, shown at once: jmp at its first frame, celbartion 0.2 s later,
// PlayCel from its animation at 1.4 s, and 3.4 s after that the selection screen of the set.
TEST(KitLevelClear, ReturnsToTheSelectionScreenOfTheSceneSet) {
  struct Case {
    const char* fixture;
    const char* args;
    const char* before;  // script lines before the overlay opens
    const char* want;
  } cases[] = {
      {"levelclear.json", "", "", "bimzelSelection"},
      {"levelclear_selection1.json", "", "", "bimzelSelection 1"},
      // The second set is read by the start scene at 4 s.
      {"levelclear.json", "--set 2", "wait 5.2\n", "2bimzelSelection"},
      {"levelclear_selection1.json", "--set 2", "wait 5.2\n", "2bimzelSelection 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + " " + c.args);
    std::string script = std::string(c.before) + "openfile " + kKit + c.fixture + "\nwait 6\n";
    AppRun r = runApp(c.args, script);
    EXPECT_EQ(r.status, 0) << r.out;
    const json* opened =
        r.find("scene", [](const json& e) { return e["name"].get<std::string>().find("levelclear") == 0; });
    ASSERT_NE(opened, nullptr);
    double t0 = (*opened)["t"];
    const json* jmp = r.find("sound", [&](const json& e) { return e["name"] == "jmp" && e["t"] >= t0; });
    const json* cel =
        r.find("sound", [&](const json& e) { return e["name"] == "celbartion" && e["t"] >= t0; });
    ASSERT_TRUE(jmp && cel);
    EXPECT_NEAR(double((*jmp)["t"]) - t0, 0, 0.04);
    EXPECT_NEAR(double((*cel)["t"]) - t0, 0.2, 0.04);
    const json* load = loadOf(r, c.want);
    ASSERT_NE(load, nullptr) << r.out;
    EXPECT_NEAR(double((*load)["t"]) - t0, 1.4 + 3.4, 0.05);
    EXPECT_TRUE(r.find("sound", [](const json& e) { return e["name"] == "yay"; }));
  }
}

// --- the kit scene, headless -----------------------------------------------------------------

TEST(KitScene, WrongDropSoundsAndShakesOnTheRefusingTarget) {
  std::string script = "wait 1.5\ndrag /Tray/Star /Targets/Square 0.6\n";
  for (int i = 0; i < 12; ++i) script += "print /Tray/Star x y rot\nwait 0.1\n";
  AppRun r = runApp("--scene kit", script);
  ASSERT_EQ(r.status, 0) << r.out;
  const json* press = r.find("sound", [](const json& e) { return e["name"] == "clickObject"; });
  const json* wrong = r.find("sound", [](const json& e) { return e["name"] == "wrongEffect"; });
  ASSERT_TRUE(press && wrong);
  EXPECT_NEAR(double((*wrong)["t"]) - double((*press)["t"]), 0.6 + 2.0 / 60, 0.05);  // at the release
  float most = 0;
  int onTarget = 0;
  for (auto& e : r.events) {
    if (e.value("event", "") != "print" || double(e["t"]) > double((*wrong)["t"]) + 0.95) continue;
    most = std::max(most, std::fabs(e["rot"].get<float>()));
    if (std::fabs(e["x"].get<float>() + 1.5f) < 1e-3 && std::fabs(e["y"].get<float>() - 1.15f) < 1e-3)
      ++onTarget;
  }
  EXPECT_GT(most, 5);      // the punch swings it
  EXPECT_GE(onTarget, 9);  // on the square's outline for the whole shake
}

TEST(KitScene, AutoplayReplaysExactlyWithOneSeed) {
  AppRun a = runApp("--scene kit --seed 7", "autoplay 120\nwait 1\n");
  AppRun b = runApp("--scene kit --seed 7", "autoplay 120\nwait 1\n");
  ASSERT_EQ(a.status, 0) << a.out;
  EXPECT_EQ(a.out, b.out);
  EXPECT_TRUE(a.find("log", [](const json& e) {
    return e["text"].get<std::string>().find("cleared") != std::string::npos;
  }));
  EXPECT_GE(std::count_if(a.events.begin(), a.events.end(),
                          [](const json& e) { return e.value("name", "") == "clickObject"; }),
            4);
}

TEST(KitScene, AutoplayNamesWhatItWaitedFor) {
  AppRun slow = runApp("--scene kit", "autoplay 2\n");
  EXPECT_EQ(slow.status, 1);
  const json* err = slow.find("error");
  ASSERT_NE(err, nullptr);
  EXPECT_NE((*err)["text"].get<std::string>().find("/LevelClear"), std::string::npos) << (*err)["text"];

  AppRun none = runApp("--scene-file " + kKit + "drags.json", "autoplay 2\n");
  EXPECT_EQ(none.status, 1);
  ASSERT_NE(none.find("error"), nullptr);
  EXPECT_NE(none.find("error")->at("text").get<std::string>().find("no autoplay solver"), std::string::npos);
}

// --autoplay: from the start scene to the selection screen, then each game with a solver and a
// button there, to its level clear and back, in both scene sets.
TEST(KitScene, AutoplayRunPlaysEveryGameFromTheSelectionScreen) {
  for (const char* set : {"", "--set 2"}) {
    SCOPED_TRACE(set);
    AppRun r = runApp(std::string("--autoplay ") + set, "");
    EXPECT_EQ(r.status, 0) << r.out.substr(r.out.size() > 3000 ? r.out.size() - 3000 : 0);
    std::vector<std::string> played, cleared;
    for (auto& e : r.events) {
      if (e.value("event", "") != "log") continue;
      std::string t = e["text"];
      if (t.rfind("autoplay: playing ", 0) == 0) played.push_back(t.substr(18));
      if (t.rfind("autoplay: ", 0) == 0 && t.find(" cleared after ") != std::string::npos)
        cleared.push_back(t.substr(10, t.find(" cleared after ") - 10));
    }
    EXPECT_FALSE(played.empty());
    EXPECT_EQ(played, cleared);
    EXPECT_EQ(r.find("error"), nullptr);
  }
}

}  // namespace
}  // namespace bz
