// Touch, pointer and tilt: phases from raw events, the window's mouse and screen fingers, the
// headless input commands, the monkey, and a fixture run of the app compared byte for byte.
#include "platform/input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/automation.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/registry.h"
#include "tests/app_run.h"
#include "tests/test_support.h"

namespace bz {

// Runs a function in every update, after the Input phase of the frame (what game code sees).
class InputWatcher : public Behaviour {
  BZ_BEHAVIOUR(InputWatcher, Behaviour)
 public:
  // Set by a test after the scene has loaded; it stays empty until then.
  std::function<void()> each;

 protected:
  void update() override {
    // Calling an empty std::function throws, so a watcher that has not been given a function yet
    // does nothing.
    if (each) each();
  }
};

// kCameraScene asks for this class by name, which is why a class used only in tests is registered.
BZ_REGISTER(InputWatcher) {}

namespace {

using test::writeTemp;

using Lines = std::vector<std::string>;

const char* phaseName(TouchPhase p) {
  static const char* names[] = {"began", "moved", "stationary", "ended", "cancelled"};
  // The phase's number is the index, so the table must keep the order of TouchPhase and gain an
  // entry with each new phase.
  return names[int(p)];
}

// Rounded to 0.01 pixel: a drag's steps are thirds.
std::string num(float v) {
  std::ostringstream s;
  // 1026.6667 * 100 rounds to 102667 and gives 1026.67. That uses all six significant digits a
  // stream prints by default, so a value of 10000 or more would lose decimals.
  s << std::round(v * 100) / 100;
  return s.str();
}

// "0 began 10,20 +0,0; 3 moved 5,5 +1,0": every touch in index order.
std::string touches(const Input& in) {
  std::string s;
  for (int i = 0; i < in.touchCount(); ++i) {
    const Touch& t = in.touch(i);
    if (i) s += "; ";
    // The "+" is a fixed separator, not a sign: a delta of -10 reads "+-10". With no touches the
    // result is an empty string.
    s += std::to_string(t.fingerId) + " " + phaseName(t.phase) + " " + num(t.position.x) + "," +
         num(t.position.y) + " +" + num(t.deltaPosition.x) + "," + num(t.deltaPosition.y);
  }
  return s;
}

// Gives, for example, "held pressed 10,10" in the frame of the press and "held 10,10" while it
// lasts. The position is written even when nothing is held.
std::string pointer(const Input& in) {
  std::string s = in.pointerHeld() ? "held" : "up";
  if (in.pointerPressed()) s += " pressed";
  if (in.pointerReleased()) s += " released";
  return s + " " + num(in.pointerPosition().x) + "," + num(in.pointerPosition().y);
}

// These four take screen pixels, with y growing downwards, not world units.
RawTouch down(int f, float x, float y) { return {f, RawTouch::Down, {x, y}}; }
RawTouch move(int f, float x, float y) { return {f, RawTouch::Move, {x, y}}; }
RawTouch up(int f, float x, float y) { return {f, RawTouch::Up, {x, y}}; }
RawTouch cancel(int f, float x, float y) { return {f, RawTouch::Cancel, {x, y}}; }

// A scene with a camera of 100 pixels per unit on a 1920x1080 screen: world (x, y) is pixel
// (960 + 100 x, 540 - 100 y).
const char* kCameraScene = R"({"format": 1, "objects": [
  {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10], "behaviours": [{"class": "Camera"}]},
  {"name": "Watch", "behaviours": [{"class": "InputWatcher"}]},
  {"name": "Spot", "position": [2, 1, 0]}
]})";

// An engine with the camera scene and a script runner. The runner is built from the engine and the
// options, so both must stay declared before it.
struct Scripted {
  Engine engine;
  RunOptions options;
  Runner runner{engine, options};
  Lines frames;  // the touches of each frame, as the watcher saw them

  explicit Scripted(uint64_t seed = 1) {
    // Seeded before the scene loads, so whatever draws random numbers from here on depends on the
    // seed alone.
    rng().seed(seed);
    EXPECT_EQ(engine.loadSceneFileNow(writeTemp("input_camera.json", kCameraScene)), "");
    // The function keeps `this`, so a Scripted must not be copied or moved once it is built.
    engine.findPath("/Watch")->get<InputWatcher>()->each = [this] {
      frames.push_back(touches(engine.service<Input>()));
    };
  }
  // Runs a script; returns its exit status.
  int run(const std::string& text) { return test::runScript(runner, text); }
};

}  // namespace

// --- phases -------------------------------------------------------------------------------

TEST(InputPhases, FromRawEvents) {
  struct Frame {
    std::vector<RawTouch> feed;  // before the frame
    std::string want;
  };
  struct Case {
    const char* name;
    std::vector<Frame> frames;
  };
  // Moves fed before one frame are judged by where they end. In the first case the finger rests at
  // 15,20, goes to 30,30 and comes back to 15,20, so the frame shows it stationary with a delta of
  // 0,0.
  const std::vector<Case> cases = {
      {"down, still, moved, back to still, lifted, gone",
       {{{down(0, 10, 20)}, "0 began 10,20 +0,0"},
        {{}, "0 stationary 10,20 +0,0"},
        {{move(0, 15, 20)}, "0 moved 15,20 +5,0"},
        {{move(0, 30, 30), move(0, 15, 20)}, "0 stationary 15,20 +0,0"},
        {{up(0, 16, 22)}, "0 ended 16,22 +1,2"},
        {{}, ""}}},
      {"cancelled, then gone",
       {{{down(2, 1, 1)}, "2 began 1,1 +0,0"}, {{cancel(2, 1, 1)}, "2 cancelled 1,1 +0,0"}, {{}, ""}}},
      {"two fingers listed by first contact, whatever their ids",
       {{{down(3, 5, 5)}, "3 began 5,5 +0,0"},
        {{down(1, 9, 9)}, "3 stationary 5,5 +0,0; 1 began 9,9 +0,0"},
        {{up(3, 5, 5), move(1, 8, 9)}, "3 ended 5,5 +0,0; 1 moved 8,9 +-1,0"},
        {{}, "1 stationary 8,9 +0,0"}}},
      {"down and up between two frames: began, then ended",
       {{{down(0, 7, 7), up(0, 7, 7)}, "0 began 7,7 +0,0"}, {{}, "0 ended 7,7 +0,0"}, {{}, ""}}},
      {"two taps between two frames: each shows, one phase change a frame",
       {{{down(0, 1, 1), up(0, 1, 1), down(0, 2, 2), up(0, 2, 2)}, "0 began 1,1 +0,0"},
        {{}, "0 ended 1,1 +0,0"},
        {{}, "0 began 2,2 +0,0"},
        {{}, "0 ended 2,2 +0,0"},
        {{}, ""}}},
      {"began keeps the landing point; moves fed with it show next frame",
       {{{down(0, 1, 1), move(0, 4, 1), move(0, 6, 1)}, "0 began 1,1 +0,0"}, {{}, "0 moved 6,1 +5,0"}}},
      {"a finger held back does not hold back the others",
       {{{down(0, 1, 1), up(0, 1, 1), down(1, 5, 5)}, "0 began 1,1 +0,0; 1 began 5,5 +0,0"},
        {{}, "0 ended 1,1 +0,0; 1 stationary 5,5 +0,0"}}},
      {"moves and lifts of fingers that are not down are dropped",
       {{{move(4, 1, 1), up(4, 1, 1)}, ""}, {{down(4, 2, 2)}, "4 began 2,2 +0,0"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new engine for each case, so no finger or waiting event carries over from the case before.
    Engine engine;
    Input& in = engine.service<Input>();
    for (size_t i = 0; i < c.frames.size(); ++i) {
      // Feeding only hands the events over. The phases come out of engine.frame(), so the touches
      // are read after it.
      for (const RawTouch& e : c.frames[i].feed) in.feed(e);
      engine.frame();
      EXPECT_EQ(touches(in), c.frames[i].want) << "frame " << i;
    }
  }
}

TEST(InputPhases, PointerFollowsFingerZeroOrGoesAlone) {
  struct Frame {
    std::vector<RawTouch> touches;
    std::vector<RawPointer> pointer;
    std::string want;
  };
  struct Case {
    const char* name;
    std::vector<Frame> frames;
  };
  // "pressed" and "released" each last one frame, while the position stays where the pointer was
  // last: after "up released 25,10" comes "up 25,10". Finger 1 alone leaves it at its starting
  // 0,0.
  const std::vector<Case> cases = {
      {"finger 0 presses, drags and releases it",
       {{{down(0, 10, 10)}, {}, "held pressed 10,10"},
        {{move(0, 20, 10)}, {}, "held 20,10"},
        {{up(0, 25, 10)}, {}, "up released 25,10"},
        {{}, {}, "up 25,10"}}},
      {"other fingers do not", {{{down(1, 10, 10)}, {}, "up 0,0"}, {{up(1, 10, 10)}, {}, "up 0,0"}}},
      {"a cancelled finger 0 releases it",
       {{{down(0, 3, 3)}, {}, "held pressed 3,3"}, {{cancel(0, 3, 3)}, {}, "up released 3,3"}}},
      {"the pointer alone: hover, then a click between two frames",
       {{{}, {{RawPointer::Move, {5, 5}}}, "up 5,5"},
        {{}, {{RawPointer::Down, {6, 6}}, {RawPointer::Up, {6, 6}}}, "held pressed 6,6"},
        {{}, {}, "up released 6,6"},
        {{}, {}, "up 6,6"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Engine engine;
    Input& in = engine.service<Input>();
    for (size_t i = 0; i < c.frames.size(); ++i) {
      for (const RawTouch& e : c.frames[i].touches) in.feed(e);
      for (const RawPointer& e : c.frames[i].pointer) in.feedPointer(e);
      engine.frame();
      EXPECT_EQ(pointer(in), c.frames[i].want) << "frame " << i;
      // Pointer events must not create touches. The check also means that a frame with no touch
      // events may only stand where no finger is down or ending, so a resting finger cannot be put
      // in this table as an empty list.
      if (c.frames[i].touches.empty()) {
        EXPECT_EQ(in.touchCount(), 0) << "frame " << i;
      }
    }
  }
}

// --- desktop window -----------------------------------------------------------------------

TEST(InputWindow, MouseIsFingerZeroAndThePointerShiftAddsAMirroredFinger) {
  Engine engine;  // 1920x1080
  Input& in = engine.service<Input>();
  // Runs one frame and gives the touches and the pointer as one text, so each step below checks
  // both.
  auto frame = [&] {
    engine.frame();
    return touches(in) + " | " + pointer(in);
  };
  // Moving the mouse with no button down only hovers: the pointer moves and there is no touch.
  in.mouseMove({100, 100});
  EXPECT_EQ(frame(), " | up 100,100");
  in.mouseButton(true, {100, 100});
  EXPECT_EQ(frame(), "0 began 100,100 +0,0 | held pressed 100,100");
  // The second finger is the mouse mirrored through the middle of the screen: 1920 - 100 = 1820
  // and 1080 - 100 = 980.
  in.mirrorKey(true);
  EXPECT_EQ(frame(), "0 stationary 100,100 +0,0; 1 began 1820,980 +0,0 | held 100,100");
  // The mirrored finger goes the opposite way: 10 pixels right for the mouse is 10 pixels left for
  // finger 1, to 1920 - 110 = 1810.
  in.mouseMove({110, 100});
  EXPECT_EQ(frame(), "0 moved 110,100 +10,0; 1 moved 1810,980 +-10,0 | held 110,100");
  // Letting the key go ends finger 1 only; the mouse button still holds finger 0.
  in.mirrorKey(false);
  EXPECT_EQ(frame(), "0 stationary 110,100 +0,0; 1 ended 1810,980 +0,0 | held 110,100");
  in.mouseButton(false, {110, 100});
  EXPECT_EQ(frame(), "0 ended 110,100 +0,0 | up released 110,100");
  // Shift held before the button: both fingers land together, and both lift with the button.
  in.mirrorKey(true);
  // The middle of the screen is its own mirror image, so both fingers land on the same pixel and
  // are still two touches.
  in.mouseButton(true, {960, 540});
  EXPECT_EQ(frame(), "0 began 960,540 +0,0; 1 began 960,540 +0,0 | held pressed 960,540");
  in.mouseButton(false, {960, 540});
  EXPECT_EQ(frame(), "0 ended 960,540 +0,0; 1 ended 960,540 +0,0 | up released 960,540");
}

TEST(InputWindow, ScreenFingersTakeTheLowestFreeIdAndFocusLossCancelsThem) {
  Engine engine;
  Input& in = engine.service<Input>();
  // Numbers such as 1001 do not reach the game: the first finger down becomes 0 and the next one
  // 1.
  in.screenFinger(7, 1001, RawTouch::Down, {10, 10});
  in.screenFinger(7, 1002, RawTouch::Down, {20, 20});
  engine.frame();
  EXPECT_EQ(touches(in), "0 began 10,10 +0,0; 1 began 20,20 +0,0");
  EXPECT_TRUE(in.pointerPressed()) << "the first screen finger is finger 0 and drives the pointer";
  in.screenFinger(7, 1001, RawTouch::Up, {10, 10});
  // A frame runs between the lift and the next landing, so finger 0 is over before its id is asked
  // for again.
  engine.frame();
  in.screenFinger(7, 1003, RawTouch::Down, {30, 30});  // 0 is free again
  in.mouseButton(true, {40, 40});                      // 0 is taken: the mouse gets the next free id
  engine.frame();
  // The list keeps the order of first contact, not of ids: finger 1 has been down longest, then
  // comes the reused 0, then the mouse as 2.
  EXPECT_EQ(touches(in), "1 stationary 20,20 +0,0; 0 began 30,30 +0,0; 2 began 40,40 +0,0");
  // Takes the mouse's finger along with the screen's. Each is cancelled where it last was, and
  // since finger 0 is among them the pointer is let go too.
  in.focusLost();
  engine.frame();
  EXPECT_EQ(touches(in), "1 cancelled 20,20 +0,0; 0 cancelled 30,30 +0,0; 2 cancelled 40,40 +0,0");
  EXPECT_FALSE(in.pointerHeld());
}

TEST(InputWindow, TiltFromKeysOrCommandsFromTheNextFrame) {
  Scripted s;
  Input& in = s.engine.service<Input>();
  s.engine.frame();
  EXPECT_EQ(in.acceleration(), (Vec3{0, 0, -1})) << "lying flat, screen up";
  in.keyTilt(false, true, false, false);
  // The new tilt is not visible yet: it is taken over by the next frame, so it cannot change in
  // the middle of one.
  EXPECT_EQ(in.acceleration(), (Vec3{0, 0, -1}));
  s.engine.frame();
  EXPECT_FLOAT_EQ(in.acceleration().x, Input::kKeyTilt);
  // Tilting by key turns the vector without stretching it, so its length stays 1 as when lying
  // flat.
  EXPECT_FLOAT_EQ(in.acceleration().length(), 1);
  // The command's vector is used as given and not scaled to length 1: this one is 0.75 long. It
  // also wins over the key tilt, which was never switched off.
  EXPECT_EQ(s.run("tilt -0.25 0.5 -0.5\nframes 1\n"), 0);
  EXPECT_EQ(in.acceleration(), (Vec3{-0.25f, 0.5f, -0.5f}));
}

// --- commands -----------------------------------------------------------------------------

TEST(InputCommands, TouchTapAndDragThroughTheCamera) {
  struct Case {
    const char* name;
    const char* script;
    Lines want;  // the touches of each frame the script ran
  };
  // Scripts give world units and the touches are in pixels: 1.5 1 is 960 + 150 = 1110 and 540 -
  // 100 = 440, and /Spot at (2, 1) is 1160,440. The drag lasts 0.05 s, which is 3 frames at 60 a
  // second, so each step is 200 / 3 = 66.67 right and 100 / 3 = 33.33 up.
  const std::vector<Case> cases = {
      {"touch stays down, stationary, until it ends",
       "touch 2 began 1 1\nframes 2\ntouch 2 moved 1.5 1\nframes 1\ntouch 2 ended 1.5 1\nframes 2\n",
       {"2 began 1060,440 +0,0", "2 stationary 1060,440 +0,0", "2 moved 1110,440 +50,0",
        "2 ended 1110,440 +0,0", ""}},
      {"tap on an object: held two frames, ended there",
       "tap /Spot\n",
       {"0 began 1160,440 +0,0", "0 stationary 1160,440 +0,0", "0 ended 1160,440 +0,0"}},
      {"tap on X Y",
       "tap -1 -2\n",
       {"0 began 860,740 +0,0", "0 stationary 860,740 +0,0", "0 ended 860,740 +0,0"}},
      {"drag in a straight line, one step a frame, ending on TO",
       "drag 0 0 /Spot 0.05\n",
       {"0 began 960,540 +0,0", "0 moved 1026.67,506.67 +66.67,-33.33",
        "0 moved 1093.33,473.33 +66.67,-33.33", "0 moved 1160,440 +66.67,-33.33", "0 ended 1160,440 +0,0"}},
      {"cancelled",
       "touch 0 began 0 0\nframes 1\ntouch 0 cancelled 0 0\nframes 1\n",
       {"0 began 960,540 +0,0", "0 cancelled 960,540 +0,0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scripted s;
    EXPECT_EQ(s.run(c.script), 0);
    // The lists must have the same length as well, so a command that runs one frame too many
    // fails. tap and drag run their own frames, and their scripts need no "frames" line.
    EXPECT_EQ(s.frames, c.want);
  }
}

TEST(InputCommands, BadArgumentsStopTheScript) {
  struct Case {
    const char* text;
    bool parses;  // false: a wrong number of arguments, refused at parse time
  };
  // Parsing only counts arguments. "tap 3" has as many as "tap /Spot", so it gets through and is
  // refused when it runs, while "drag /Spot" lacks its end and is refused at once.
  const Case cases[] = {
      {"touch 0 hover 1 1\n", true}, {"touch -1 began 1 1\n", true},
      {"tap /Nowhere\n", true},      {"tap 3\n", true},
      {"drag /Spot\n", false},       {"drag 0 0 1 1 soon\n", true},
      {"pointer click 0 0\n", true}, {"monkey 1 0\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Scripted s;
    std::vector<ScriptLine> lines;
    std::string err;
    // Has to be an ASSERT: after an unexpected result the lines may be incomplete and should not
    // be run.
    ASSERT_EQ(parseScript(c.text, lines, err), c.parses) << err;
    if (c.parses) {
      // 2 is also the app's exit status for a script it cannot use; a failed expect gives 1.
      EXPECT_EQ(s.runner.runScript(lines), 2);
    } else {
      EXPECT_FALSE(err.empty());
    }
  }
}

// --- monkey -------------------------------------------------------------------------------

namespace {
// What one monkey run did, boiled down so that two runs can be compared without keeping every
// frame.
struct MonkeyRun {
  uint64_t hash = 1469598103934665603ull;  // FNV-1a over every frame's touches
  // offScreen counts a touch again in each frame that it spends outside the screen.
  int frames = 0, mostFingers = 0, offScreen = 0;
  bool phaseSeen[5] = {};
  // This and the next field start with values that the tests reject, so a run that never filled
  // them in cannot pass.
  int remainingTouches = -1;
  bool pointerHeldAtEnd = true;
  Lines logs;
};

MonkeyRun runMonkey(uint64_t seed, const char* script) {
  MonkeyRun m;
  Scripted s(seed);
  Input& in = s.engine.service<Input>();
  // Replaces the function that Scripted installed, so s.frames stays empty here. It refers to
  // locals of this function, which is fine because frames run only inside s.run below.
  s.engine.findPath("/Watch")->get<InputWatcher>()->each = [&] {
    ++m.frames;
    m.mostFingers = std::max(m.mostFingers, in.touchCount());
    for (const Touch& t : in.touches()) {
      m.phaseSeen[int(t.phase)] = true;
      // The screen is 0 up to but not including 1920 and 1080: x = 1920 is already one pixel
      // outside.
      if (t.position.x < 0 || t.position.y < 0 || t.position.x >= 1920 || t.position.y >= 1080) ++m.offScreen;
    }
    // The "|" closes each frame, so a frame without touches changes the hash too, and the same
    // touches spread differently over frames give another value. The cast keeps a negative char
    // from setting the upper bits.
    for (char ch : touches(in) + "|") m.hash = (m.hash ^ uint8_t(ch)) * 1099511628211ull;
  };
  {
    // Opened after the scene has loaded, so only lines logged by the script count. They are copied
    // out before the capture ends with this block.
    test::LogCapture log;
    EXPECT_EQ(s.run(script), 0);
    m.logs = log.lines;
  }
  // Read after the last frame of the script, so a finger still listed here was not lifted by the
  // monkey itself.
  m.remainingTouches = in.touchCount();
  m.pointerHeldAtEnd = in.pointerHeld();
  return m;
}
}  // namespace

TEST(InputMonkey, StaysOnScreenUnderItsFingerLimitAndLiftsEverything) {
  // The second argument is the limit on fingers.
  const MonkeyRun a = runMonkey(11, "monkey 60 4\n");
  EXPECT_EQ(a.offScreen, 0);
  EXPECT_EQ(a.mostFingers, 4) << "the palm reaches the limit, and no more";
  // All five phases have to turn up, so the monkey must also hold fingers still and cancel some,
  // not just tap and drag.
  for (int p = 0; p < 5; ++p) EXPECT_TRUE(a.phaseSeen[p]) << phaseName(TouchPhase(p));
  EXPECT_EQ(a.remainingTouches, 0);
  EXPECT_FALSE(a.pointerHeldAtEnd);
  // An ASSERT, because the next line reads logs[0], which an empty list does not have.
  ASSERT_EQ(a.logs.size(), 1u) << "one line for the whole run";
  // rfind with position 0 looks only at the start of the line, so this is a "starts with" test.
  EXPECT_EQ(a.logs[0].rfind("monkey: ", 0), 0u) << a.logs[0];

  const MonkeyRun one = runMonkey(11, "monkey 20 1\n");
  EXPECT_EQ(one.mostFingers, 1);
  EXPECT_EQ(one.offScreen, 0);
}

TEST(InputMonkey, TheSeedDecidesEverything) {
  // Seed 6 is there as a contrast: a monkey that ignored its seed would also give a and b the same
  // hash.
  const MonkeyRun a = runMonkey(5, "monkey 10\n"), b = runMonkey(5, "monkey 10\n"),
                  c = runMonkey(6, "monkey 10\n");
  EXPECT_EQ(a.hash, b.hash);
  EXPECT_EQ(a.logs, b.logs);
  EXPECT_NE(a.hash, c.hash);
  EXPECT_EQ(a.mostFingers, 3) << "three fingers by default";
}

// --- the app on a fixture -----------------------------------------------------------------

namespace {
// Everything the app writes, stderr included.
std::string appOutput(const std::string& args) { return test::runApp(args, "", /*withStderr=*/true).out; }

// Where a log line with that text is, searching from `from`.
size_t logLine(const std::string& out, const std::string& text, size_t from) {
  // The closing quote and brace are part of the search, so the text must be the whole message and
  // not just the beginning of a longer one.
  return out.find("\"event\":\"log\",\"text\":\"" + text + "\"}", from);
}
}  // namespace

TEST(InputApp, TapPressesDragEntersAndTheRunReplaysByteForByte) {
  // The fixture macro is a string literal, so the compiler joins these pieces into one. The script
  // is passed as a file argument, while appOutput hands over an empty script text.
  const std::string args = "--seed 9 --scene-file " BIMZEL_FIXTURES "/input/press_drag.json " BIMZEL_FIXTURES
                           "/../scripts/input_press_drag.txt";
  const std::string a = appOutput(args), b = appOutput(args);
  ASSERT_FALSE(a.empty()) << "is " BIMZEL_BUILD_DIR "/bimzel built?";
  EXPECT_EQ(a, b);
  // The script has expects of its own, and a single failed one would show up here.
  EXPECT_EQ(a.find("\"ok\":false"), std::string::npos) << a;
  // In order: the tap, the box dragged into the target (both sides told), then out again.
  const Lines order = {
      "button: onPressed",          "button: onReleased", "box: onPressed", "target: onTriggerEnter Box",
      "box: onTriggerEnter Target", "box: onReleased",    "box: onPressed", "target: onTriggerExit Box",
      "box: onTriggerExit Target"};
  size_t at = 0;
  for (const std::string& line : order) {
    // The next search starts on the line just found, not after it. That works because neighbouring
    // entries of `order` differ; two equal ones in a row would both match the same line.
    at = logLine(a, line, at);
    // Stops at the first missing line, since a search from npos could not find the later ones
    // either.
    ASSERT_NE(at, std::string::npos) << line << " missing (in this order) in\n" << a;
  }
  // The same script also runs the monkey, so the byte-for-byte comparison above covers its random
  // touches as well.
  EXPECT_NE(a.find("\"text\":\"monkey: "), std::string::npos);
}

}  // namespace bz
