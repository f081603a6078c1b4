// The application shell: the sound service's pool and stop rules, the press test and argument
// choice of touch buttons, scene changes with analytics and the scene-set rule, store links.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/app_services.h"
#include "platform/audio_source.h"
#include "platform/automation.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "shell/audio_ref.h"
#include "shell/button_clicked.h"
#include "shell/deep_link_analytics.h"
#include "shell/function_caller.h"
#include "shell/links.h"
#include "shell/loadscene.h"
#include "shell/mainmenuclick.h"
#include "shell/scene_flow.h"
#include "shell/sound_manager.h"
#include "shell/swipe_bg_in.h"
#include "tests/test_support.h"

namespace bz {

// Records every message "Take" with the argument exactly as it was sent.
class ShellArgRecorder : public Behaviour {
 public:
  using Super = Behaviour;
  // Builds the class record on the first call and returns the same record ever after, so the
  // namespace-scope registration and classInfo() agree on one pointer.
  static const ClassInfo* staticClass() {
    static const ClassInfo* info = [] {
      ClassInfo* c = newClassInfo("ShellArgRecorder", Behaviour::staticClass());
      c->factory = [] { return std::unique_ptr<Behaviour>(new ShellArgRecorder()); };
      // The whole MessageArg is kept, kind included, because ArgumentChoice checks which kind the
      // button sent and not only its value. The cast holds because this op sits in the recorder's
      // own table.
      c->ops["Take"] = {ArgKind::None, [](Behaviour* b, const MessageArg& a) {
                          static_cast<ShellArgRecorder*>(b)->got.push_back(a);
                        }};
      return c;
    }();
    return info;
  }
  const ClassInfo* classInfo() const override { return staticClass(); }
  std::vector<MessageArg> got;
};

namespace {

using test::writeTemp;

// Runs staticClass() during static initialisation, so the class record exists before a test loads
// kButtonScene, which refers to the class by name only. Nothing reads the variable, hence
// maybe_unused.
[[maybe_unused]] const ClassInfo* g_recorder = ShellArgRecorder::staticClass();

// The macro must expand to a string literal, because it is joined to the suffix at compile time.
const std::string kContent = BIMZEL_BUILD_DIR "/content";
const std::string kFlow = BIMZEL_FIXTURES "/shell/flow";

using Recorder = test::FrameRecorder;

// The statics of the shell live for a whole run; each test starts a run of its own.
void resetShellStatics(const std::string& sceneSet = "1") {
  DeepLinkAnalytics::isIntialized = false;
  // GoToScene tests expect this to turn true, and the refused change to /Truck expects it still
  // false. Without the reset, the value left by an earlier case would decide the result.
  FunctionCaller::isFromGamePlay = false;
  mainmenuclick::checkGo = false;
  Loadscene::levelloaded = 0;
  SwipeBgIn::isplayedAnim = false;
  LoadContext ctx;
  // The scene set is written by class name and field name through the class's field table. The
  // object is null because the field is static and belongs to no instance.
  findClass("splashnew")->staticField("ScenerioNmbr")->write(nullptr, sceneSet, ctx);
}

// A headless run as `bimzel --headless` sets it up (settings, remote configuration, analytics
// checked at frame 30), driven by script lines.
struct AppRun {
  // Declared first, so the recorder listens before the engine is made and is destroyed after it.
  // Events that come before rec.engine is set carry frame -1.
  Recorder rec;
  RunOptions options;
  std::unique_ptr<Engine> engine;
  std::unique_ptr<Runner> runner;

  // The order counts: statics are reset before the engine exists, the recorder gets its engine
  // before the services are set up so that their events carry a frame, and the runner comes last
  // because it is built on both the engine and the options. Headless mode and the content folder
  // override whatever the caller passed.
  explicit AppRun(const std::string& contentDir, RunOptions o = {}) : options(std::move(o)) {
    options.headless = true;
    options.contentDir = contentDir;
    resetShellStatics();
    EngineConfig cfg;
    cfg.contentDir = contentDir;
    engine = std::make_unique<Engine>(cfg);
    rec.engine = engine.get();
    setupServices(*engine, options);
    // The service is process-wide: a failure forced by an earlier run would outlive it.
    if (!options.analyticsFail) analytics().forceFailure("");
    // As the start scene does, for runs that begin further into the app.
    analytics().start();
    runner = std::make_unique<Runner>(*engine, options);
  }
  ~AppRun() {
    // The runner was built on *engine, so it has to go first. The services are shut down once the
    // engine is gone.
    runner.reset();
    rec.engine = nullptr;  // what the engine says while it goes has no frame
    engine.reset();
    shutdownServices();
  }
  // Any status but 0 is a test failure that prints the script; text that does not parse comes back
  // as -1 and fails here too. The test goes on afterwards.
  void script(const std::string& text) { EXPECT_EQ(test::runScript(*runner, text), 0) << text; }
  std::string sceneName() const { return engine->activeScene()->name(); }
};

// --- sound service -----------------------------------------------------------------------

const char* kSoundScene = R"({"format": 1, "objects": [
  {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10], "behaviours": [{"class": "Camera"}]},
  {"template": "SoundManager"}
]})";

// Loads kSoundScene into an engine without runner or services, so that a test steps the frames
// itself. The path of the scene file is kept because the reload test loads the same file again.
struct SoundRig {
  Recorder rec;
  Engine engine{test::contentConfig()};
  const std::string sceneFile = writeTemp("shell_sound.json", kSoundScene);
  SoundRig() {
    rec.engine = &engine;
    resetShellStatics();
    EXPECT_EQ(engine.loadSceneFileNow(sceneFile), "");
  }
  // Both lookups are dereferenced unchecked, so the name must be a child of /SoundManager that has
  // an AudioSource.
  AudioSource& src(const char* name) {
    return *engine.findPath(std::string("/SoundManager/") + name)->get<AudioSource>();
  }
  // Tells which clip a source holds, not whether it sounds: in the stop test src1 still holds the
  // horn after it has ended. Tests that care about sound ask isPlaying() as well.
  std::string held(const char* name) { return src(name).clip.name; }
  void runFor(double seconds) {
    // The slack of 1e-9 in the loop keeps rounding in the summed frame times from adding one frame
    // too many. At 60 frames a second, 0.2 s is 12 frames.
    double until = engine.time() + seconds;
    while (engine.time() < until - 1e-9) engine.frame();
  }
};

// PlaySound takes the first free source from src1 to src5 and falls back to defaultsrc when all
// five are busy. Only the fallback may lose a clip that is still sounding.
TEST(ShellSound, PoolRuleCutsOnlyTheFallback) {
  SoundRig rig;
  SoundManager* sm = SoundManager::get();
  ASSERT_NE(sm, nullptr);
  rig.engine.frame();
  // Long clips, all still sounding when the later ones are asked for.
  for (SoundName s : {SoundName::train, SoundName::truck, SoundName::treasurebox, SoundName::correct3,
                      SoundName::cart, SoundName::eating})
    sm->PlaySound(s);
  struct Want {
    const char* source;
    const char* clip;
  };
  // Five sounds fill the pool in the order asked, the sixth lands on the fallback, and srcloop
  // stays empty because one-shot sounds do not go there.
  const Want six[] = {{"src1", "sounds/train"},
                      {"src2", "sounds/truck"},
                      {"src3", "sounds/treasurebox"},
                      {"src4", "sounds/correct3"},
                      {"src5", "sounds/cart"},
                      {"defaultsrc", "sounds/eating"},
                      {"srcloop", ""}};
  for (const Want& w : six) EXPECT_EQ(rig.held(w.source), w.clip) << w.source;
  rig.runFor(0.2);
  sm->PlaySound(SoundName::monkey);
  sm->PlaySound(SoundName::horn);
  // The monkey and the horn both found the pool full, so each went to defaultsrc: the monkey
  // replaced the eating sound and the horn replaced the monkey.
  EXPECT_EQ(rig.held("defaultsrc"), "sounds/horn");
  EXPECT_TRUE(rig.src("defaultsrc").isPlaying());
  // Leaves out the fallback, whose clip has changed, and srcloop, whose expected clip is empty.
  // The five pool sources must be untouched.
  for (const Want& w : six)
    if (std::string(w.source) != "defaultsrc" && *w.clip) {
      EXPECT_EQ(rig.held(w.source), w.clip) << w.source;
      EXPECT_TRUE(rig.src(w.source).isPlaying()) << w.source;
    }
  auto sounds = rig.rec.of("sound");
  // Six sounds plus the monkey and the horn. Each request is reported, even when its clip is cut
  // at once.
  ASSERT_EQ(sounds.size(), 8u);
  // A one-shot sound reports its name alone; only loops carry a "loop" field, as the stop test
  // shows.
  EXPECT_EQ(sounds[7].fields, nlohmann::json({{"name", "horn"}}));
  EXPECT_TRUE(rig.rec.of("audio").empty()) << "the service's sources report only through the service";
  // Once the first clips have ended, their sources are free again, first to last.
  rig.runFor(1.7);
  // By now 0.2 s + 1.7 s = 1.9 s have passed since the truck started on src2, enough for it to
  // have ended, so src2 is the first free source.
  sm->PlaySound(SoundName::click);
  EXPECT_EQ(rig.held("src2"), "sounds/click");  // src1 still sounds the 3.2 s train
}

// StopSound picks the first source that holds the clip, whether or not it still sounds, and stops
// that one alone. The test therefore needs two holders, with the first already silent.
TEST(ShellSound, StopRuleStopsTheFirstHolderOnly) {
  SoundRig rig;
  SoundManager* sm = SoundManager::get();
  rig.engine.frame();
  sm->PlaySound(SoundName::horn);  // src1, 0.68 s
  rig.runFor(0.5);
  sm->PlaySound(SoundName::horn);  // src2, src1 still busy
  // The first horn ends at 0.68 s and the second, begun at 0.5 s, at 1.18 s. At 0.8 s src1 is
  // silent and src2 still sounds.
  rig.runFor(0.3);
  ASSERT_FALSE(rig.src("src1").isPlaying());
  ASSERT_TRUE(rig.src("src2").isPlaying());
  rig.rec.clear();
  sm->StopSound(SoundName::horn);
  EXPECT_TRUE(rig.src("src2").isPlaying()) << "src1 held the clip first, so only src1 is stopped";
  // The stop is reported although src1 had already played to its end.
  EXPECT_EQ(rig.rec.of("soundstop").size(), 1u);

  // A sound that no source holds: nothing stops, nothing is said.
  rig.rec.clear();
  sm->StopSound(SoundName::dog);
  EXPECT_TRUE(rig.src("src2").isPlaying());
  EXPECT_TRUE(rig.rec.events.empty());

  // The loop source: a second loop replaces the first, and StopSound reaches it.
  sm->PlaySoundLoop(SoundName::train);
  sm->PlaySoundLoop(SoundName::chestshake);
  // Both loops go to the single loop source, so the later one takes the place of the train.
  EXPECT_EQ(rig.held("srcloop"), "sounds/chestshake");
  rig.runFor(5);
  EXPECT_TRUE(rig.src("srcloop").isPlaying());
  sm->StopSound(SoundName::chestshake);
  EXPECT_FALSE(rig.src("srcloop").isPlaying());
  // The recorder was cleared before the dog was stopped, so only the two loop requests remain.
  // Names are compared whole, which keeps "soundstop" out of this list.
  auto loops = rig.rec.of("sound");
  ASSERT_EQ(loops.size(), 2u);
  EXPECT_EQ(loops[1].fields, nlohmann::json({{"name", "chestshake"}, {"loop", true}}));
}

// Each load of the scene makes another SoundManager from the template. The first must stay the
// service, with the same audio references, and the later copy must be switched off.
TEST(ShellSound, FirstServiceWinsAcrossReloads) {
  SoundRig rig;
  SoundManager* first = SoundManager::get();
  AudioRef* firstRef = AudioRef::instance.get();
  // Two reloads after the one in SoundRig, each with a frame before it so that the current scene
  // has run.
  for (int i = 0; i < 2; ++i) {
    rig.engine.frame();
    ASSERT_EQ(rig.engine.loadSceneFileNow(rig.sceneFile), "");
  }
  ASSERT_NE(SoundManager::get(), nullptr);
  EXPECT_EQ(SoundManager::get(), first);
  EXPECT_EQ(AudioRef::instance.get(), firstRef);
  EXPECT_EQ(first->gameObject()->scene()->name(), "DontDestroyOnLoad");
  // The lookup goes through the active scene, so it finds the new copy; the surviving service
  // lives in the DontDestroyOnLoad scene.
  GameObject* copy = rig.engine.activeScene()->root("SoundManager");
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(copy->activeSelf());
  rig.engine.frame();
  // Shows that the survivor still works after the reloads: its own src1 is free and takes the
  // clip.
  first->PlaySound(SoundName::yay);
  EXPECT_TRUE(firstRef->src1->isPlaying());
  EXPECT_EQ(firstRef->src1->clip.name, "sounds/yay");
}

// --- buttons ---------------------------------------------------------------------------

// A camera of 100 pixels per unit on 1920x1080: world (x, y) is pixel (960 + 100 x, 540 - 100 y).
// One button at the origin, 1.8 units wide, that plays a sound each time it fires.
const char* kButtonScene = R"({"format": 1, "objects": [
  {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10], "behaviours": [{"class": "Camera"}]},
  {"template": "SoundManager"},
  {"name": "Receiver", "behaviours": [{"class": "ShellArgRecorder"}]},
  {"name": "Button", "behaviours": [
    {"class": "BoxCollider2D", "size": [1.8, 1.8]},
    {"class": "ButtonClicked", "isplaySound": true, "sound": "click", "scale": [0.8, 0.8, 1],
     "TragetObject": "/Receiver", "SendMessageToTraget": "Take"}]}
]})";

// The button fires in the frame a finger lands on it, and only if that is the single finger down.
// Staying, sliding onto it or landing beside another finger does nothing.
TEST(ShellButtons, PressTestFiresOncePerSingleFingerTap) {
  // The collider reaches 0.9 units, or 90 pixels, from the centre. So 95 pixels is 5 outside it,
  // while "off" is world (5.4, 2.4), far away.
  constexpr Vec2 on{960, 540}, off{1500, 300}, edge{960 + 95, 540};
  struct Step {
    std::vector<RawTouch> feed;  // before this frame
  };
  struct Case {
    const char* name;
    std::vector<Step> frames;
    std::vector<int> fireFrames;  // frames (from 0) in which the button fires
  };
  const RawTouch::Kind D = RawTouch::Down, M = RawTouch::Move, U = RawTouch::Up;
  // In the second-finger case it is finger 0 that lands on the button while finger 1 is already
  // down, so looking for finger 0 alone would not be enough. In the last case the landings come
  // before frames 0 and 3, and the button fires in both.
  const Case cases[] = {
      {"a tap", {{{{0, D, on}}}, {}, {{{0, U, on}}}, {}}, {0}},
      {"a finger that lands and stays", {{{{0, D, on}}}, {}, {}, {}, {}, {}, {}, {}, {{{0, U, on}}}}, {0}},
      {"a finger just outside", {{{{0, D, edge}}}, {{{0, U, edge}}}}, {}},
      {"a finger sliding onto it", {{{{0, D, off}}}, {{{0, M, on}}}, {{{0, U, on}}}}, {}},
      {"a second finger landing on it while one is down",
       {{{{1, D, off}}}, {}, {{{0, D, on}}}, {}, {{{0, U, on}, {1, U, off}}}, {}},
       {}},
      {"two fingers landing together, both on it",
       {{{{0, D, on}, {1, D, on}}}, {}, {{{0, U, on}, {1, U, on}}}},
       {}},
      {"two taps, one after the other",
       {{{{0, D, on}}}, {{{0, U, on}}}, {}, {{{0, D, on}}}, {{{0, U, on}}}, {}},
       {0, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder rec;
    Engine engine(test::contentConfig());
    rec.engine = &engine;
    ASSERT_EQ(engine.loadSceneFileNow(writeTemp("shell_button.json", kButtonScene)), "");
    auto* receiver = engine.findPath("/Receiver")->get<ShellArgRecorder>();
    std::vector<int> fired;
    for (size_t i = 0; i < c.frames.size(); ++i) {
      for (const RawTouch& t : c.frames[i].feed) engine.service<Input>().feed(t);
      // Compares the count of messages before and after the frame, so a frame is listed once
      // however many messages it brings. A double firing would still show in the sound count
      // below.
      size_t before = receiver->got.size();
      engine.frame();
      if (receiver->got.size() != before) fired.push_back(int(i));
    }
    EXPECT_EQ(fired, c.fireFrames);
    EXPECT_EQ(rec.of("sound").size(), c.fireFrames.size());
  }
}

// A press shrinks the button to 0.8 and later puts back the scale it had. The second press comes
// three frames after the first; if it saved the shrunken scale as the one to restore, the button
// would stay at 0.8.
TEST(ShellButtons, QuickSecondPressStillScalesBack) {
  Engine engine(test::contentConfig());
  ASSERT_EQ(engine.loadSceneFileNow(writeTemp("shell_button.json", kButtonScene)), "");
  GameObject* button = engine.findPath("/Button");
  Input& in = engine.service<Input>();
  for (int tap = 0; tap < 2; ++tap) {
    in.feed({0, RawTouch::Down, {960, 540}});
    engine.frame();
    EXPECT_FLOAT_EQ(button->localScale().x, 0.8f);
    in.feed({0, RawTouch::Up, {960, 540}});
    engine.frame();
    engine.frame();
  }
  // With the two frames after the finger goes up, this gives the button 14 frames, about 0.23 s,
  // to return to full size.
  for (int i = 0; i < 12; ++i) engine.frame();
  EXPECT_FLOAT_EQ(button->localScale().x, 1.0f) << "the second press must not save the press scale";
}

// The integer wins unless it is -1, then the object unless it is null, then the string unless it
// is "None". Zero is a real integer: {0, "train", object} sends 0, while {-1, "train", object}
// sends the object.
TEST(ShellButtons, ArgumentChoice) {
  struct Case {
    int IntParameter;
    const char* StringParameter;
    bool GameParameter;
    ArgKind want;
  };
  const Case cases[] = {
      {0, "None", false, ArgKind::Int},    {0, "train", true, ArgKind::Int},
      {7, "None", false, ArgKind::Int},    {-1, "train", true, ArgKind::Object},
      {-1, "None", true, ArgKind::Object}, {-1, "train", false, ArgKind::String},
      {-1, "None", false, ArgKind::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.IntParameter) + " / " + c.StringParameter + " / " +
                 (c.GameParameter ? "object" : "no object"));
    Engine engine(test::contentConfig());
    ASSERT_EQ(engine.loadSceneFileNow(writeTemp("shell_button.json", kButtonScene)), "");
    auto* b = engine.findPath("/Button")->get<ButtonClicked>();
    b->IntParameter = c.IntParameter;
    b->StringParameter = c.StringParameter;
    b->GameParameter = c.GameParameter ? engine.findPath("/Main Camera") : nullptr;
    engine.service<Input>().feed({0, RawTouch::Down, {960, 540}});
    engine.frame();
    auto& got = engine.findPath("/Receiver")->get<ShellArgRecorder>()->got;
    // One message goes out in every case, also when no argument is chosen.
    ASSERT_EQ(got.size(), 1u);
    // Compared as integers, so a failure prints readable numbers for the kinds.
    EXPECT_EQ(int(got[0].kind), int(c.want));
    if (c.want == ArgKind::Int) {
      EXPECT_EQ(got[0].i, c.IntParameter);
    } else if (c.want == ArgKind::String) {
      EXPECT_EQ(got[0].s, c.StringParameter);
    } else if (c.want == ArgKind::Object) {
      EXPECT_EQ(got[0].o.get(), engine.findPath("/Main Camera"));
    }
  }
}

// --- scene changes and analytics -------------------------------------------------------

TEST(ShellFlow, LaunchToSelectionScreen) {
  AppRun run(kFlow);
  ASSERT_EQ(run.engine->loadSceneNow("start"), "");
  // The last switch comes at frame 631, about 10.5 s in, so 11 s covers the whole launch.
  run.script("wait 11");
  auto settingsWritten = run.rec.of("setting");
  ASSERT_EQ(settingsWritten.size(), 1u);
  EXPECT_EQ(settingsWritten[0].frame, 240);  // t = 4 s
  EXPECT_EQ(settingsWritten[0].fields, nlohmann::json({{"key", "language"}, {"value", 1}}));
  std::vector<std::pair<int64_t, std::string>> scenes;
  // The scene "start" is loaded before the first frame, when the frame count is still -1. The last
  // switch is due at 10.5 s, which is frame 630 at 60 frames a second, and happens one frame
  // later.
  for (auto& e : run.rec.of("scene")) scenes.push_back({e.frame, e.fields["name"].get<std::string>()});
  // loading at 5 s; the 2.5 s clip starts there, the load is at 0.9 by frame 304, so the
  // activation is let go at 5 + 2.5 + 0.5 + 2.5 s and the switch comes at the next frame.
  const std::vector<std::pair<int64_t, std::string>> want = {
      {-1, "start"}, {300, "loading"}, {631, "Selection screen"}};
  EXPECT_EQ(scenes, want);
  EXPECT_TRUE(run.rec.of("analytics").empty());
}

// The stand-in selection screen: the analytics start and game buttons, one for a game that is
// not there.
const std::string kAnalyticsScene = kFlow + "/scenes/selection.json";

// The scene changes in all three cases; only the analytics event depends on the check. Frames 5
// and 40 lie on either side of the check at frame 30.
TEST(ShellFlow, GoToSceneOnlyOnceTheCheckHasSucceeded) {
  struct Case {
    const char* name;
    bool fail;
    int tapAtFrame;
    bool wantEvent;
  };
  const Case cases[] = {
      {"tap before the check completes", false, 5, false},
      {"tap after it succeeded", false, 40, true},
      {"tap after it failed", true, 40, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunOptions o;
    o.analyticsFail = c.fail;
    AppRun run(kFlow, o);
    ASSERT_EQ(run.engine->loadSceneFileNow(kAnalyticsScene), "");
    // The three frames after the tap give the scene change time to finish before the name is read.
    run.script("frames " + std::to_string(c.tapAtFrame) + "\ntap /Train\nframes 3");
    EXPECT_EQ(run.sceneName(), "train");
    EXPECT_TRUE(FunctionCaller::isFromGamePlay);
    auto sent = run.rec.of("analytics");
    if (c.wantEvent) {
      ASSERT_EQ(sent.size(), 1u);
      EXPECT_EQ(sent[0].fields, nlohmann::json({{"name", "GoToScene"}, {"value", "train"}}));
      // On whole frame numbers, less than the switch's frame plus one means no later than the
      // switch: the event goes out before or in the frame of the scene change.
      EXPECT_LT(sent[0].frame, run.rec.of("scene").back().frame + 1);
    } else {
      EXPECT_TRUE(sent.empty());
    }
    // Only the failed check logs this line, and once; a check that has merely not finished logs
    // nothing of the kind.
    EXPECT_EQ(run.rec.logsMentioning("could not start, dependency status: unavailable"), c.fail ? 1 : 0);
  }
}

// Set "1" uses the scene name as it is, and the other sets put "2" in front of it. Analytics
// reports the plain name in both, so "2Mini Games" is sent as "Mini Games".
TEST(ShellFlow, SceneSetRuleAndMissingScenes) {
  struct Case {
    const char* set;
    const char* button;
    const char* wantScene;  // "" = stays
    const char* wantReported;
  };
  const Case cases[] = {
      {"1", "/GamesLevel", "Mini Games", "Mini Games"},
      {"2", "/GamesLevel", "2Mini Games", "Mini Games"},
      {"", "/Train", "2train", "train"},   // any value but "1" is set 2
      {"2", "/piano", "2piano", "piano"},  // named like the button, whatever scenename says
      {"1", "/Truck", "", ""},             // listed, but its file is not there
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("set \"") + c.set + "\", " + c.button);
    AppRun run(kFlow);
    ASSERT_EQ(run.engine->loadSceneFileNow(kAnalyticsScene), "");
    // AppRun's constructor has already written set "1", so the set of this case must be written
    // after it and before the tap.
    resetShellStatics(c.set);
    run.script(std::string("frames 40\ntap ") + c.button + "\nframes 3");
    auto sent = run.rec.of("analytics");
    if (*c.wantScene) {
      EXPECT_EQ(run.sceneName(), c.wantScene);
      ASSERT_EQ(sent.size(), 1u);
      EXPECT_EQ(sent[0].fields["value"], c.wantReported);

    } else {
      // A scene that cannot be loaded is refused before anything changes: same scene, no event,
      // flag still false. The player hears one sound, and the log names the scene.
      EXPECT_EQ(run.sceneName(), "selection");
      EXPECT_TRUE(sent.empty());
      EXPECT_FALSE(FunctionCaller::isFromGamePlay);
      auto sounds = run.rec.of("sound");
      ASSERT_EQ(sounds.size(), 1u);
      EXPECT_EQ(sounds[0].fields["name"], "wrongEffect");
      EXPECT_EQ(run.rec.logsMentioning("\"truck\""), 1);
      // The refusal is handled by the shell and does not count as a scene error of the engine.
      EXPECT_FALSE(run.engine->hadSceneError());
    }
  }
}

// --- store links ---------------------------------------------------------------------

TEST(ShellLinks, OnlyPlainHttpsAddressesAreOpened) {
  struct Case {
    const char* url;
    bool ok;
  };
  const Case cases[] = {
      {"https://store.example.org/apps/bimzel", true},
      {"https://a.example/x?id=1&b=2", true},
      {"http://store.example.org/", false},
      {"HTTPS://store.example.org/", false},
      {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},
      {"https://", false},
      {"https://a.example/ --new-window", false},
      {"https://a.example/\nx", false},
      {"-https://a.example/", false},
      {"", false},
  };
  Recorder rec;
  Engine engine;
  rec.engine = &engine;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    // One recorder serves every case, so what the previous address left must go before counting.
    rec.clear();
    EXPECT_EQ(isOpenableLink(c.url), c.ok);
    // openLink gives the same verdict as isOpenableLink and also leaves a trace: a "link" event
    // when it accepts, one "link refused" log line when it does not.
    EXPECT_EQ(openLink(c.url), c.ok);
    auto links = rec.of("link");
    ASSERT_EQ(links.size(), c.ok ? 1u : 0u);
    if (c.ok) {
      EXPECT_EQ(links[0].fields["url"], c.url);
    }
    EXPECT_EQ(rec.logsMentioning("link refused"), c.ok ? 0 : 1);
  }
}

// Rateus reads the setting at each call: with nothing stored it opens the default address, then
// the stored one.
TEST(ShellLinks, RateusOpensTheStoredAddress) {
  AppRun run(kContent);
  GameObject* o = run.engine->createObject("Caller");
  auto* caller = o->add<FunctionCaller>();
  caller->Rateus();
  settings().setString(kStoreLinkKey, "https://shop.example.net/bimzel");
  caller->Rateus();
  // A stored address that fails the link check is refused, not replaced by the default, so the
  // third call adds no event and the count stays at two.
  settings().setString(kStoreLinkKey, "ftp://shop.example.net/bimzel");
  caller->Rateus();
  auto links = run.rec.of("link");
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0].fields["url"], kDefaultStoreLink);
  EXPECT_EQ(links[1].fields["url"], "https://shop.example.net/bimzel");
}

}  // namespace
}  // namespace bz
