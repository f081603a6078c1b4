/*
 * Checks that an AudioSource plays, loops, restarts and stops by the engine's clock, and that
 * scenes load and report their clips. Tests set fields or call methods on a source, run frames
 * with runUntil, then ask isPlaying() and time() or read the events that Capture collected through
 * the global event sink. Most run headless, and the last one opens SDL's dummy device. Most
 * timings rest on two fixture clips: sounds/beep lasts 0.5 s and music/hum about 1 s. Capture must
 * be built before the engine, so that it still receives what the engine emits while it is torn
 * down.
 */
#include "platform/audio_source.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/automation.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "tests/test_support.h"

namespace bz {
namespace {

// Content root for the engines here. Clip names are relative to it and have no extension, so
// "sounds/nothere" is looked up as sounds/nothere.ogg below this folder.
const std::string kContent = std::string(BIMZEL_FIXTURES) + "/audio";

// Takes over the process-wide event sink for its lifetime. The sink holds a pointer to this
// object, so a Capture has to stay where it was built, and nested ones must end in reverse order.
struct Capture {
  std::vector<std::string> logs;
  std::vector<nlohmann::json> audio;  // "audio" events
  // The sink found on construction, put back by the destructor.
  EventSink previous;

  Capture() {
    setLogToStderr(false);
    previous = setEventSink([this](const std::string& event, nlohmann::json fields) {
      // Events other than "log" and "audio" are dropped. One event matches at most one of the two
      // tests, so the move below never empties fields that are still needed.
      if (event == "log") logs.push_back(fields["text"]);
      if (event == "audio") audio.push_back(std::move(fields));
    });
  }
  ~Capture() {
    setEventSink(previous);
    setLogToStderr(true);
  }

  int logsMentioning(const std::string& what) const {
    int n = 0;
    // Counts lines, not occurrences: a line that mentions the text twice still adds one.
    for (const auto& l : logs) n += l.find(what) != std::string::npos;
    return n;
  }
};

using test::ScopedEnv;

// With headless false the engine asks for a real audio device; only the device test does that.
EngineConfig fixtureConfig(bool headless = true) {
  EngineConfig c;
  c.headless = headless;
  c.contentDir = kContent;
  return c;
}

// Frames until the engine's clock reaches t.
void runUntil(Engine& engine, double t) {
  while (engine.time() < t - 1e-9) engine.frame();
}

// A fresh engine for each test, with its clock starting near zero; the tests that use absolute
// times such as 0.3 or 2.5 rely on that.
class AudioSourceTest : public testing::Test {
 protected:
  // Puts the source on a new root object, so its path in events is "/" plus the name. Nothing
  // plays until the test calls play(), because the clip is assigned after the component was added.
  AudioSource* source(const std::string& name, const AudioClip& clip, bool loop = false) {
    GameObject* o = engine.createObject(name);
    auto* s = o->add<AudioSource>();
    s->clip = clip;
    s->loop = loop;
    return s;
  }
  AudioService& audio() { return engine.service<AudioService>(); }

  Capture capture;  // outlives the engine, which stops sounds while it goes
  Engine engine{fixtureConfig()};
};

TEST_F(AudioSourceTest, ClipPlaysForItsLengthOnTheEngineClockAndStaysSet) {
  // Started between frames, and in the middle of a frame (a timed call runs before the
  // Audio phase): either way the clip lasts its 0.5 s from the frame it was asked in.
  for (double start : {0.0, 1.0}) {
    SCOPED_TRACE(start);
    AudioSource* s = source("Horn", "sounds/beep");
    if (start == 0) {
      s->play();
    } else {
      // invoke() takes a delay, not a point in time, hence the subtraction.
      s->invoke("Play", start - engine.time());
      runUntil(engine, start);
      ASSERT_TRUE(s->isPlaying());
    }
    // 0.48 and 0.52 lie on either side of the 0.5 s length, with room for the clock moving in
    // whole frames.
    runUntil(engine, start + 0.48);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), engine.time() - start, 1e-9);
    runUntil(engine, start + 0.52);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(s->clip, AudioClip("sounds/beep"));
    // Once the clip has ended, time() reads 0 and not the clip's length.
    EXPECT_EQ(s->time(), 0);
    engine.destroy(s->gameObject());
  }
}

TEST_F(AudioSourceTest, LoopPlaysOnAndPlayRestartsFromTheBeginning) {
  AudioSource* music = source("Music", "music/hum", true);
  double length = audio().length(music->clip);
  ASSERT_NEAR(length, 1.0, 0.05);
  music->play();
  runUntil(engine, 2.5);
  EXPECT_TRUE(music->isPlaying());
  // After 2.5 s of a clip of about 1 s, two passes are complete and the position is about 0.5 s
  // into the third.
  EXPECT_NEAR(music->time(), std::fmod(engine.time(), length), 1e-9);

  music->stop();
  EXPECT_FALSE(music->isPlaying());
  music->play();
  EXPECT_EQ(music->time(), 0);
  // The second play() starts at about 2.5 s, so at 2.75 s the position must be about 0.25 s. A
  // position carried over from the first play() would give about 0.75 s.
  double restart = engine.time();
  runUntil(engine, 2.75);
  EXPECT_NEAR(music->time(), engine.time() - restart, 1e-9);

  // Written straight into the field: the pass in progress ends the music, also when the
  // source starts something else before the frame's Audio phase has seen the change.
  music->loop = false;
  music->playOneShot("sounds/beep");
  engine.frame();
  EXPECT_TRUE(music->isPlaying());
  // The pass begun at the restart ends one length later, at about 3.5 s. The one-shot from about
  // 2.75 s is over by about 3.25 s, so it cannot hide or cause the result here.
  runUntil(engine, restart + length + 0.02);
  EXPECT_FALSE(music->isPlaying());
}

// Silence must not pause or end a sound. The looping hum has to survive and the beep has to end at
// its normal time, whichever way the source was silenced.
TEST_F(AudioSourceTest, SilentSourcesKeepPlaying) {
  struct Case {
    const char* how;
    void (*silence)(AudioSource&);
  } cases[] = {
      {"setVolume(0) while playing", [](AudioSource& s) { s.setVolume(0); }},
      {"volume field 0 while playing", [](AudioSource& s) { s.volume = 0; }},
      {"muted", [](AudioSource& s) { s.setMute(true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    AudioSource* music = source("Music", "music/hum", true);
    AudioSource* horn = source("Horn", "sounds/beep");
    double t0 = engine.time();
    music->play();
    horn->play();
    c.silence(*music);
    c.silence(*horn);
    runUntil(engine, t0 + 0.4);
    EXPECT_TRUE(horn->isPlaying());
    // Three seconds is about three passes of the hum, enough to show that it still loops, and well
    // beyond the 0.5 s beep.
    runUntil(engine, t0 + 3);
    EXPECT_TRUE(music->isPlaying());
    EXPECT_FALSE(horn->isPlaying());
    engine.destroy(music->gameObject());
    engine.destroy(horn->gameObject());
  }
}

TEST_F(AudioSourceTest, OneShotsOverlapWithoutTakingTheClip) {
  // The hum is set to loop but not started, so only one-shots sound at first. If playOneShot()
  // used the source's own clip or loop flag, the source would still be playing at 0.82 s.
  AudioSource* s = source("Piano", "music/hum", true);
  s->playOneShot("sounds/beep");
  runUntil(engine, 0.3);
  s->playOneShot("sounds/beep", 0.5f);
  // The first one-shot ended at 0.5 s. The second began at 0.3 s and lasts until 0.8 s, so 0.7 and
  // 0.82 fall on either side of its end.
  runUntil(engine, 0.7);
  EXPECT_TRUE(s->isPlaying()) << "the second one-shot still sounds";
  runUntil(engine, 0.82);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(s->clip, AudioClip("music/hum"));

  s->play();
  s->playOneShot("sounds/beep");
  s->stop();
  EXPECT_FALSE(s->isPlaying()) << "stop() also ends the one-shots";

  std::vector<std::string> clips;
  for (const auto& e : capture.audio) {
    EXPECT_EQ(e["object"], "/Piano");
    clips.push_back(e["clip"]);
  }
  // One event per start, in call order: two one-shots, play(), one more one-shot. stop() and the
  // natural ends add none.
  EXPECT_EQ(clips, (std::vector<std::string>{"sounds/beep", "sounds/beep", "music/hum", "sounds/beep"}));
}

TEST_F(AudioSourceTest, LeavingTheActiveHierarchyStopsAndComingBackPlaysOnAwake) {
  for (bool playOnAwake : {true, false}) {
    SCOPED_TRACE(playOnAwake);
    GameObject* parent = engine.createObject("Room");
    GameObject* o = engine.createObject("Radio", parent);
    auto* s = o->add<AudioSource>();
    s->clip = "music/hum";
    s->loop = true;
    s->playOnAwake = playOnAwake;
    // Started by hand in both cases, so that something is playing when the parent goes inactive,
    // whatever playOnAwake says.
    s->play();
    s->playOneShot("sounds/beep");
    size_t events = capture.audio.size();

    // The parent is switched off, not the object that holds the source: what counts is being
    // active in the hierarchy.
    parent->setActive(false);
    EXPECT_FALSE(s->isPlaying());
    runUntil(engine, engine.time() + 0.2);
    parent->setActive(true);
    EXPECT_EQ(s->isPlaying(), playOnAwake);
    if (playOnAwake) {
      EXPECT_EQ(s->time(), 0);
    }
    // Coming back reports one start for the clip when playOnAwake is set. The one-shot that was
    // cut off is not started again.
    EXPECT_EQ(capture.audio.size(), events + (playOnAwake ? 1 : 0));

    s->setEnabled(false);
    EXPECT_FALSE(s->isPlaying());
    s->play();  // ignored, with a log line: nothing would stop it again
    EXPECT_FALSE(s->isPlaying());
    engine.destroy(parent);
  }
}

TEST_F(AudioSourceTest, DestroyingWhilePlayingIsClean) {
  AudioSource* keep = source("Music", "music/hum", true);
  keep->play();
  AudioSource* s = source("Horn", "music/hum", true);
  s->play();
  s->playOneShot("sounds/beep");
  // A Ref turns false once its target is gone, whereas the raw pointer s must not be used after
  // the teardown.
  Ref<AudioSource> gone(s);

  // Marked in the middle of a frame, torn down at its end, then the Audio phases go on
  // without it.
  s->invoke("Stop", 0.1);  // would run after the teardown if the timed call outlived it
  engine.frame();
  engine.destroy(s->gameObject());
  runUntil(engine, 1.5);
  EXPECT_FALSE(gone);
  EXPECT_TRUE(keep->isPlaying());

  GameObject* o = engine.createObject("Bell");
  auto* b = o->add<AudioSource>();
  b->clip = "sounds/beep";
  b->play();
  // Destroyed before a single frame has run since play(), unlike the horn above, which had one.
  engine.destroy(o);
  engine.frame();
  // The engine itself goes with sounds playing when the fixture ends.
}

TEST(AudioSourceScene, ClipsAreLoadedWhenTheSceneComesInEvenIfNothingPlaysThem) {
  // unused.json holds one source, on an inactive object, that does not play on awake.
  for (bool serviceFirst : {true, false}) {
    // The service may exist before the scene is read or be created afterwards; the clips must be
    // loaded in both orders.
    SCOPED_TRACE(serviceFirst);
    Capture capture;
    Engine engine(fixtureConfig());
    if (serviceFirst) engine.service<AudioService>();
    ASSERT_EQ(engine.loadSceneFileNow(kContent + "/unused.json"), "");
    AudioSystem& layer = engine.service<AudioService>().system();
    EXPECT_TRUE(layer.hasClip("sounds/beep"));
    EXPECT_DOUBLE_EQ(layer.clipLength("sounds/beep"), 0.5);
  }
}

TEST(AudioSourceScene, SourcesOfASceneStartAndReportTheirClips) {
  Capture capture;
  Engine engine(fixtureConfig());
  ASSERT_EQ(engine.loadSceneFileNow(kContent + "/sources.json"), "");
  // Both lookups are used unchecked, so each path passed in must name an object that carries an
  // AudioSource.
  auto get = [&](const char* path) { return engine.findPath(path)->get<AudioSource>(); };

  EXPECT_TRUE(get("/Horn")->isPlaying());
  EXPECT_TRUE(get("/Quiet")->isPlaying());
  EXPECT_FALSE(get("/Silent")->isPlaying());
  EXPECT_FALSE(get("/Later")->isPlaying());
  EXPECT_EQ(get("/Music")->clip, AudioClip("music/hum")) << "a name with its extension is the same clip";

  engine.frame();
  engine.findPath("/Later")->setActive(true);
  std::vector<nlohmann::json> want = {
      {{"object", "/Horn"}, {"clip", "sounds/beep"}},
      {{"object", "/Music"}, {"clip", "music/hum"}},
      {{"object", "/Later"}, {"clip", "sounds/beep"}},
  };
  // The comparison is exact in order and in fields. /Quiet is playing as well, yet has no entry
  // here, so isPlaying() does not imply a reported start.
  EXPECT_EQ(capture.audio, want);
  // The text after << is evaluated only when the check fails, so front() is never called on an
  // empty list.
  EXPECT_TRUE(capture.logs.empty()) << capture.logs.front();
}

TEST(AudioSourceScene, BadClipsAreReportedOnceAndPlayAsSilence) {
  Capture capture;
  Engine engine(fixtureConfig());
  ASSERT_EQ(engine.loadSceneFileNow(kContent + "/missing.json"), "");
  ASSERT_EQ(capture.logsMentioning("nothere"), 1);
  const std::string line = capture.logs.front();
  // The line has to lead a scene author to the fault: scene file and line, field name, and the
  // full path that was tried.
  EXPECT_NE(line.find("missing.json:9"), std::string::npos) << line;
  EXPECT_NE(line.find("field 'clip'"), std::string::npos) << line;
  EXPECT_NE(line.find(kContent + "/sounds/nothere.ogg"), std::string::npos) << line;

  auto* bell = engine.findPath("/Bell")->get<AudioSource>();
  EXPECT_FALSE(bell->isPlaying());
  // The bad name stays in the field and is not cleared.
  EXPECT_EQ(bell->clip, AudioClip("sounds/nothere"));

  // Set from code: a missing file and one that is not a sound, each logged once however
  // often it plays.
  for (const char* name : {"sounds/gone", "sounds/broken"}) {
    SCOPED_TRACE(name);
    bell->clip = name;
    for (int i = 0; i < 3; ++i) {
      bell->play();
      engine.frame();
      EXPECT_FALSE(bell->isPlaying());
    }
    EXPECT_EQ(capture.logsMentioning(std::string(name) + ".ogg"), 1);
  }
  // Two names played three times each make 6 events; the seventh belongs to the scene's own clip.
  EXPECT_EQ(capture.audio.size(), 7u) << "a silent clip still counts as started";
  EXPECT_FALSE(engine.hadCrash());
}

TEST(AudioSourceScene, ClipListsNameEachEntryTheSameWay) {
  Capture capture;
  Engine engine(fixtureConfig());
  LoadContext c;
  c.file = "list.json";
  c.fieldName = "clips";
  std::vector<AudioClip> clips;
  Codec<std::vector<AudioClip>>::fromJson(
      nlohmann::json::array({"sounds/beep.ogg", "music/hum", "sounds/nothere", nullptr}), clips, c);
  // The extension is dropped, the missing clip keeps its place and null becomes an empty clip, so
  // indexes in the list match those in the JSON.
  EXPECT_EQ(clips, (std::vector<AudioClip>{"sounds/beep", "music/hum", "sounds/nothere", {}}));
  ASSERT_EQ(capture.logs.size(), 1u);
  EXPECT_NE(capture.logs[0].find("field 'clips'"), std::string::npos) << capture.logs[0];
  EXPECT_NE(capture.logs[0].find("sounds/nothere.ogg"), std::string::npos) << capture.logs[0];
  // A value of the wrong type is an error that throws, while a missing file is only logged.
  EXPECT_THROW(Codec<AudioClip>::fromJson(3, clips[0], c), SceneError);

  AudioService& audio = engine.service<AudioService>();
  audio.preload(clips);
  EXPECT_EQ(capture.logs.size(), 1u) << "already reported by the list";
  EXPECT_TRUE(audio.system().hasClip("music/hum"));
}

TEST(AudioSourceScene, HeadlessRunPrintsAudioEventsAndPlayingProperties) {
  const std::string script = test::writeTemp("audio_source_run.txt",
                                             "expect /Horn playing true\n"
                                             "wait 0.6\n"
                                             "expect /Horn playing false\n"
                                             "expect /Horn AudioSource.clip \"sounds/beep\"\n"
                                             "expect /Music playing true\n");
  RunOptions o;
  o.headless = true;
  o.contentDir = kContent;
  o.sceneFile = kContent + "/sources.json";
  o.script = script;
  std::stringstream captured;
  // runHeadless() prints to std::cout, so its buffer is swapped for the run. It must be restored
  // before the local stream is destroyed, or std::cout would keep a dangling buffer.
  std::streambuf* old = std::cout.rdbuf(captured.rdbuf());
  int status = runHeadless(o);
  std::cout.rdbuf(old);
  std::remove(script.c_str());

  EXPECT_EQ(status, 0) << captured.str();
  std::vector<std::string> sources;
  std::string line;
  while (std::getline(captured, line)) {
    // With exceptions turned off, a bad line gives a discarded value, which is not an object and
    // so fails the next check with the line shown.
    auto j = nlohmann::json::parse(line, nullptr, false);
    ASSERT_TRUE(j.is_object()) << line;
    if (j["event"] != "audio") continue;
    EXPECT_EQ(j["frame"], 0);
    sources.push_back(j["object"].get<std::string>() + " " + j["clip"].get<std::string>());
  }
  EXPECT_EQ(sources, (std::vector<std::string>{"/Horn sounds/beep", "/Music music/hum"}));
}

TEST(AudioSourceDevice, PlaysOnTheDeviceByTheEngineClockAndReleasesIt) {
  // Set before an engine exists, because SDL reads the variable when it opens its audio.
  ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  Capture capture;
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);  // the second engine can only open the device if the first closed it
    Engine engine(fixtureConfig(false));
    AudioService& audio = engine.service<AudioService>();
    ASSERT_EQ(audio.system().mode(), AudioSystem::Mode::Device);
    EXPECT_EQ(audio.system().driver(), "dummy");
    // The length comes from decoded samples here, hence the tolerance; the headless scene test
    // expects exactly 0.5.
    EXPECT_NEAR(audio.length("sounds/beep"), 0.5, 0.01) << "length of the decoded clip";

    auto* s = engine.createObject("Horn")->add<AudioSource>();
    s->clip = "sounds/beep";
    s->play();
    runUntil(engine, 0.45);
    EXPECT_TRUE(s->isPlaying());
    runUntil(engine, 0.55);
    EXPECT_FALSE(s->isPlaying());
  }
}

}  // namespace
}  // namespace bz
