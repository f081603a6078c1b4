// The grown-ups' menus: localized labels and pictures, the two gates, and the screen fitting.
#include <gtest/gtest.h>

#include <string>

#include "menus/about_panel.h"
#include "menus/addition_parental_panel.h"
#include "menus/lang_text_changer.h"
#include "menus/multi_rez.h"
#include "platform/app_services.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/settings.h"
#include "platform/sprite.h"
#include "platform/ui.h"
#include "tests/test_support.h"

namespace bz {
namespace {

// BIMZEL_FIXTURES must expand to a string literal, because the compiler joins it to "/menus" as
// two adjacent literals.
const std::string kMenusFixtures = BIMZEL_FIXTURES "/menus";

// Only the screen size differs from the shared content configuration. The default is a 16:9
// screen, on which the fitting code picks a camera size of 3.6; the fitting tests pass their own
// sizes.
EngineConfig menusConfig(int w = 1920, int h = 1080) {
  EngineConfig cfg = test::contentConfig();
  cfg.screenWidth = w;
  cfg.screenHeight = h;
  return cfg;
}

void menusFrames(Engine& e, int n) {
  for (int i = 0; i < n; ++i) e.frame();
}

// The menu components apply the language when their object is activated, so a changed setting
// shows only after this off-and-on. On an object that is still inactive the first call changes
// nothing and the second simply opens it.
void reopen(GameObject* o) {
  o->setActive(false);
  o->setActive(true);
}

// --- language -----------------------------------------------------------------------------

TEST(MenusLanguage, LabelGoesArabicAndBackToExactlyItsAuthoredForm) {
  Engine engine(menusConfig());
  ASSERT_EQ(engine.loadSceneFileNow(kMenusFixtures + "/labels.json"), "");
  GameObject* title = engine.findPath("/Canvas/Title");
  auto* label = title->get<TextLabel>();

  // The setting has to be in place before the activation below, which is the moment the label
  // picks its language.
  settings().setInt("language", 2);
  title->setActive(true);
  engine.frame();
  // The shaper breaks lines with "\n"; the words are the Arabic ones, in typed order.
  std::string shown = label->text;
  std::erase(shown, '\n');
  EXPECT_NE(shown.find("مرحبا"), std::string::npos) << label->text;
  EXPECT_EQ(label->font, "arabic-bold");
  EXPECT_FLOAT_EQ(label->fontSize, 56);
  EXPECT_EQ(label->alignment, 8) << "lower right";
  EXPECT_TRUE(title->get<ArabicShaper>()->enabled());
  EXPECT_TRUE(label->shaping);

  // Urdu keeps the Arabic label (it switches at most once per activation and stays Arabic).
  settings().setInt("language", 3);
  reopen(title);
  EXPECT_EQ(label->font, "arabic-bold");

  settings().setInt("language", 1);
  reopen(title);
  EXPECT_EQ(label->text, "Hello there");
  EXPECT_EQ(label->font, "latin-bold");
  EXPECT_FLOAT_EQ(label->fontSize, 40);
  EXPECT_EQ(label->alignment, 0);
  // The shaper component is switched off with the Arabic form, while the label's own shaping flag
  // is true in both languages.
  EXPECT_FALSE(title->get<ArabicShaper>()->enabled());
  EXPECT_TRUE(label->shaping);

  // A second trip to Arabic after the return: going back to English must not use up what the next
  // switch needs. The alignment has to go 0, 8, 0, 8.
  settings().setInt("language", 2);
  reopen(title);
  EXPECT_EQ(label->font, "arabic-bold");
  EXPECT_EQ(label->alignment, 8);
  settings().setInt("language", 1);
}

TEST(MenusLanguage, SizeMinusOneAndNoOwnAlignmentKeepTheEnglishOnesAndAnEmptyTextComesBack) {
  Engine engine(menusConfig());
  ASSERT_EQ(engine.loadSceneFileNow(kMenusFixtures + "/labels.json"), "");
  GameObject* plain = engine.findPath("/Canvas/Plain");
  auto* label = plain->get<TextLabel>();
  // English before any switch leaves the label as authored.
  settings().setInt("language", 1);
  // The first opening is in English, so no Arabic form has been applied yet and there is nothing
  // to undo. The empty text must be left alone here as well.
  plain->setActive(true);
  EXPECT_EQ(label->text, "");
  EXPECT_EQ(label->font, "latin");

  settings().setInt("language", 2);
  reopen(plain);
  EXPECT_EQ(label->text, "اللغة");
  EXPECT_EQ(label->font, "arabic");
  // Text and font have changed by now, but 30 and 4 are still the English size and alignment: the
  // Arabic form brings a size of -1 and no alignment of its own, and neither may reach the label.
  EXPECT_FLOAT_EQ(label->fontSize, 30);
  EXPECT_EQ(label->alignment, 4);

  // An authored empty text is still the English form to go back to.
  settings().setInt("language", 1);
  reopen(plain);
  EXPECT_EQ(label->text, "");
  EXPECT_EQ(label->font, "latin");
}

TEST(MenusLanguage, ObjectsAndSpritesFollowTheLanguageAtTheirNextActivation) {
  Engine engine(menusConfig());
  ASSERT_EQ(engine.loadSceneFileNow(kMenusFixtures + "/labels.json"), "");
  GameObject* objs = engine.findPath("/Objects");
  GameObject* two = engine.findPath("/Two");
  GameObject* three = engine.findPath("/Three");
  struct Case {
    int language;
    bool english;
    const char *twoSprite, *threeSprite;
  };
  // The rows run in order on one scene, so each also tests the change from the row before, and the
  // last proves the way back to English. Two has no Urdu picture and shows the Arabic one for 3,
  // while Three has its own. The unknown value 7 is treated as Arabic in all three objects.
  const Case cases[] = {{1, true, "sel_title_birds", "logo"},
                        {2, false, "sel_title_birds_ar", "logo_ar"},
                        {3, false, "sel_title_birds_ar", "logo_ur"},
                        {7, false, "sel_title_birds_ar", "logo_ar"},
                        {1, true, "sel_title_birds", "logo"}};
  for (const Case& c : cases) {
    settings().setInt("language", c.language);
    for (GameObject* o : {objs, two, three}) reopen(o);
    EXPECT_EQ(engine.findPath("/Objects/En")->activeSelf(), c.english) << c.language;
    EXPECT_EQ(engine.findPath("/Objects/Ar")->activeSelf(), !c.english) << c.language;
    EXPECT_EQ(two->get<SpriteRenderer>()->sprite.name, c.twoSprite) << c.language;
    EXPECT_EQ(three->get<SpriteRenderer>()->sprite.name, c.threeSprite) << c.language;
  }
  // Changing the setting alone changes nothing on show.
  settings().setInt("language", 2);
  EXPECT_EQ(three->get<SpriteRenderer>()->sprite.name, "logo");
  settings().setInt("language", 1);
}

// --- the addition gate --------------------------------------------------------------------

struct AdditionRig {
  // The rig owns the engine, so gate and panel are valid only as long as the rig lives. Tests that
  // let an answer through need a fresh rig, because the guarded object stays open afterwards.
  Engine engine{menusConfig()};
  GameObject* gate = nullptr;
  AdditionParentalPanel* panel = nullptr;
  AdditionRig() {
    // EXPECT rather than ASSERT, since a fatal gtest assertion returns from its function and does
    // not compile in a constructor.
    EXPECT_EQ(engine.loadSceneFileNow(kMenusFixtures + "/addition.json"), "");
    gate = engine.findPath("/Gate");
    gate->setActive(true);
    panel = gate->get<AdditionParentalPanel>();
    engine.frame();
  }
  // Seconds from a tap until the gate closes; whether the guarded object opened by then.
  std::pair<double, bool> answerWith(int val) {
    panel->CheckAnswer(val);
    // The loop below gives up after 5 s of engine time, so a gate that never closes yields a
    // failed comparison and not a hung test.
    const double t0 = engine.time();
    while (gate->activeSelf() && engine.time() - t0 < 5) engine.frame();
    return {engine.time() - t0, engine.findPath("/Guarded")->activeSelf()};
  }
};

TEST(MenusAdditionGate, EveryOpeningDrawsASumTheNumberPicturesShow) {
  AdditionRig rig;
  // The index is the sum itself, so entries 0 and 1 stay unused. If the draws are even, the rarest
  // sums, 1 + 1 and 6 + 4, each come up once in 24 openings, and 400 openings miss one of them
  // with a chance of about 4 in 100 million.
  bool sawAll[11] = {};
  for (int i = 0; i < 400; ++i) {
    reopen(rig.gate);
    const std::string l = rig.engine.findPath("/Gate/Lhs")->get<SpriteRenderer>()->sprite.name;
    const std::string r = rig.engine.findPath("/Gate/Rhs")->get<SpriteRenderer>()->sprite.name;
    // Drops a four-character prefix such as "num_", so "num_6" gives 6. A name without digits
    // after it makes stoi throw, which fails the test.
    const int a = std::stoi(l.substr(4)), b = std::stoi(r.substr(4));
    // These are fatal checks because a + b indexes sawAll below: 1 to 6 plus 1 to 4 stays within 2
    // to 10, inside its 11 entries.
    ASSERT_GE(a, 1);
    ASSERT_LE(a, 6);
    ASSERT_GE(b, 1);
    ASSERT_LE(b, 4);
    ASSERT_EQ(rig.panel->answer, a + b);
    sawAll[a + b] = true;
    EXPECT_TRUE(rig.engine.findPath("/Gate/Btns")->activeSelf());
    EXPECT_FALSE(rig.engine.findPath("/Gate/Ans")->activeSelf());
  }
  // The right button moves: every sum from 2 to 10 comes up.
  for (int s = 2; s <= 10; ++s) EXPECT_TRUE(sawAll[s]) << s;
}

TEST(MenusAdditionGate, RightAnswerOpensTheGuardedObjectAfterThePulsesAndWrongOnlyCloses) {
  struct Case {
    int val;
    bool opens;
    double after;  // 0.2 + 2 x 0.14 + 0.08 or 0.07
  };
  const Case cases[] = {{10, true, 0.56}, {9, false, 0.55}};
  for (const Case& c : cases) {
    AdditionRig rig;
    // Replaces only the expected sum. The pictures keep whatever was drawn at the opening, which
    // does not matter here because the tap is judged against this field.
    rig.panel->answer = 10;  // the question 6 + 4
    // The counter is static and carries on across rigs and tests, so only its change means
    // anything.
    const int rightBefore = AdditionParentalPanel::rightAnswers;
    auto [took, opened] = rig.answerWith(c.val);
    EXPECT_EQ(opened, c.opens) << c.val;
    // The count the monkey runs read to prove the gate held.
    EXPECT_EQ(AdditionParentalPanel::rightAnswers, rightBefore + (c.opens ? 1 : 0)) << c.val;
    // A gate closes on a frame boundary, hence a tolerance of one and a half frames, or 0.025 s.
    // That is wider than the 0.01 s between the two cases, so this line does not tell their
    // endings apart.
    EXPECT_NEAR(took, c.after, 1.5 / 60) << c.val;
    // The answer picture shows the number tapped, even when it is wrong: num_9 for the question 6
    // + 4.
    EXPECT_EQ(rig.engine.findPath("/Gate/Ans")->get<SpriteRenderer>()->sprite.name,
              "num_" + std::to_string(c.val));
    EXPECT_FALSE(rig.engine.findPath("/Gate/Btns")->activeSelf());
    // The pulses are over or cut: the next opening shows the pictures at their own size.
    reopen(rig.gate);
    EXPECT_FLOAT_EQ(rig.engine.findPath("/Gate/Lhs")->localScale().x, 1);
  }
}

TEST(MenusAdditionGate, OnlyTheFirstTapCountsAndASilentButtonSendsNothing) {
  AdditionRig rig;
  rig.panel->answer = 10;
  const int rightBefore = AdditionParentalPanel::rightAnswers;
  // Both calls come before any frame runs. The wrong one is first on purpose: if the second were
  // accepted too, the count would rise and the guarded object would open.
  rig.panel->CheckAnswer(9);
  rig.panel->CheckAnswer(10);  // a second button under the same palm
  menusFrames(rig.engine, 60);
  EXPECT_EQ(AdditionParentalPanel::rightAnswers, rightBefore);
  EXPECT_FALSE(rig.engine.findPath("/Guarded")->activeSelf());
  EXPECT_FALSE(rig.gate->activeSelf());
}

// --- the grown-ups' corner ------------------------------------------------------------------

TEST(MenusGrownUps, RightAnswerLeadsToTheStorePageAndAWrongOneBackToTheChildsScreen) {
  for (bool right : {true, false}) {
    Engine engine(menusConfig());
    ASSERT_EQ(engine.loadSceneFileNow(kMenusFixtures + "/grownups.json"), "");
    engine.findPath("/GrownUps/Panel")->setActive(true);
    engine.findPath("/GrownUps/Panel/Main")->setActive(false);
    GameObject* gate = engine.findPath("/GrownUps/AddGate");
    gate->setActive(true);
    auto* panel = gate->get<AdditionParentalPanel>();
    // The wrong value is always another number from 1 to 10: an answer of 7 gives 8, and 10 wraps
    // round to 1.
    panel->CheckAnswer(right ? panel->answer : panel->answer % 10 + 1);
    menusFrames(engine, 60);
    EXPECT_FALSE(gate->activeSelf());
    EXPECT_FALSE(engine.findPath("/GrownUps/Panel")->activeSelf()) << right;
    EXPECT_EQ(engine.findPath("/GrownUps/Rate")->activeSelf(), right);
    if (!right) continue;
    // Another static counter, so it is compared with its value just before the click.
    const int before = AboutPanel::linksOpened;
    engine.findPath("/GrownUps/Rate")->get<AboutPanel>()->RatesUs_Click();
    EXPECT_EQ(AboutPanel::linksOpened, before + 1);
  }
}

// --- screen fitting -------------------------------------------------------------------------

TEST(MenusScreenFit, RatioRoundsToHundredthsHalfToEvenAndPicksItsBand) {
  struct Case {
    int w, h, hundredths;
    float size;
  };
  // The size does not fall steadily as the screen widens: 1.25 gives 4.7 but 1.33 gives 4.8, and
  // 1.80 gives 3.5 between two bands of 3.6. The bands therefore cannot be replaced by a formula
  // or a sorted search on size.
  const Case cases[] = {
      {1280, 1024, 125, 4.7f}, {1024, 768, 133, 4.8f},  {1400, 1000, 140, 4.2f}, {1500, 1000, 150, 4.2f},
      {1920, 1200, 160, 4.0f}, {1650, 1000, 165, 3.8f}, {1700, 1000, 170, 3.6f}, {1920, 1080, 178, 3.6f},
      {1800, 1000, 180, 3.5f}, {1900, 1000, 190, 3.6f}, {2340, 1080, 217, 3.6f}, {2560, 1080, 237, 3.6f},
      {1125, 1000, 112, 4.7f},  // 1.125 stays 1.12 (half to even)
  };
  for (const Case& c : cases) {
    EXPECT_EQ(screenRatioHundredths(c.w, c.h), c.hundredths) << c.w << "x" << c.h;
    // Takes the expected ratio, not the computed one, so a rounding mistake does not show up here
    // as a wrong band.
    EXPECT_FLOAT_EQ(bandOrthographicSize(c.hundredths), c.size) << c.w << "x" << c.h;
  }
}

TEST(MenusScreenFit, CamerasAnchorsAndBlackLayerOnFiveScreens) {
  struct Case {
    int w, h;
    float size;
    bool black;
  };
  const Case cases[] = {{1024, 768, 4.8f, false},
                        {1920, 1200, 4.0f, false},
                        {1920, 1080, 3.6f, false},
                        {2340, 1080, 3.6f, true},
                        {2560, 1080, 3.6f, true}};
  for (const Case& c : cases) {
    Engine engine(menusConfig(c.w, c.h));
    ASSERT_EQ(engine.loadSceneFileNow(kMenusFixtures + "/fit.json"), "");
    menusFrames(engine, 2);
    auto* cam = engine.findPath("/Main Camera")->get<Camera>();
    const std::string at = std::to_string(c.w) + "x" + std::to_string(c.h);
    EXPECT_FLOAT_EQ(cam->orthographicSize, c.size) << at;
    EXPECT_EQ(engine.findPath("/Black")->activeSelf(), c.black) << at;
    // The viewport must end up full even on the wide screens, where the anchors checked below were
    // placed as if only the 16:9 part existed.
    EXPECT_EQ(cam->viewport, (Rect{0, 0, 1, 1})) << at << ": the whole screen again";
    // The anchors land inside the 16:9 part of the view on wide screens, else on the whole view.
    const float q = float(c.w) / float(c.h);
    // On 2340x1080 the view is 7.8 units wide to each side, but the anchors use 3.6 x 16 / 9 =
    // 6.4. LT, at 5% across and 90% up, lands at x = -6.4 + 0.64 = -5.76 and y = -3.6 + 6.48 =
    // 2.88.
    const float halfW = c.size * (c.black ? 16.0f / 9.0f : q);
    EXPECT_NEAR(engine.findPath("/LT")->position().x, -halfW + 0.05f * 2 * halfW, 1e-3) << at;
    EXPECT_NEAR(engine.findPath("/LT")->position().y, -c.size + 0.9f * 2 * c.size, 1e-3) << at;
    EXPECT_NEAR(engine.findPath("/RB")->position().x, halfW, 1e-3) << at;
    EXPECT_NEAR(engine.findPath("/RB")->position().y, -c.size, 1e-3) << at;
    EXPECT_NEAR(engine.findPath("/RB")->position().z, 0, 1e-4) << at;
    // CameraR: a centred 16:9 viewport on every screen.
    const Rect v = engine.findPath("/Side")->get<Camera>()->viewport;
    // The height stays 1 and only the width adapts. On 2340x1080 it is about 0.82, leaving bars of
    // 0.09 at each side; on 1024x768 it is 1.33 with x at -0.17, so the picture runs past both
    // edges of the screen.
    const float w = (16.0f / 9.0f) / q;
    EXPECT_NEAR(v.w, w, 1e-4) << at;
    EXPECT_NEAR(v.x, (1 - w) / 2, 1e-4) << at;
    EXPECT_FLOAT_EQ(v.h, 1);
    // testcorner, 0.1 s after the opening: the view's top-left corner.
    menusFrames(engine, 8);
    EXPECT_NEAR(engine.findPath("/Corner")->position().x, -c.size * q, 1e-3) << at;
    EXPECT_NEAR(engine.findPath("/Corner")->position().y, c.size, 1e-3) << at;
  }
}

TEST(MenusScreenFit, FiveByFourMovesTheCameraAndAnAuthoredSizeScalesTheBands) {
  Engine engine(menusConfig(1280, 1024));
  ASSERT_EQ(engine.loadSceneFileNow(kMenusFixtures + "/fit.json"), "");
  // Set after loading but before the first frame, so the fitting sees it as the authored size. The
  // factor is 5.4 / 3.6 = 1.5, and both the band's 4.7 and the sideways shift of 0.65 are
  // multiplied by it, giving 7.05 and 0.975.
  engine.findPath("/Main Camera")->get<Camera>()->orthographicSize = 5.4f;  // our scenes' size
  menusFrames(engine, 2);
  GameObject* cam = engine.findPath("/Main Camera");
  EXPECT_FLOAT_EQ(cam->get<Camera>()->orthographicSize, 4.7f * 1.5f);
  EXPECT_NEAR(cam->position().x, 0.65f * 1.5f, 1e-5);
  EXPECT_NEAR(cam->position().z, -10, 1e-5);
}

}  // namespace
}  // namespace bz
