/*
 * Tests AudioSystem directly, without an engine: the test moves the clock with setTime() and
 * advance(), then asks which voices or music still play. Simulated mode covers clip lengths,
 * looping, voice ids, channel stealing and unusable files, and Device mode repeats the basics on
 * SDL's dummy driver. Results are read from the system itself and from Capture, which gathers log
 * lines and the sound and music events. Clips have to be loaded by name before play(), while music
 * is given as a file path.
 */
#include "platform/audio.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/log.h"
#include "tests/test_support.h"

namespace bz {
namespace {

using Mode = AudioSystem::Mode;

std::string media(const std::string& file) { return std::string(BIMZEL_FIXTURES) + "/media/" + file; }

// Collects log lines and events instead of printing them.
struct Capture {
  // Log texts go here and everything else goes to events, so a test can require an exact number of
  // log lines.
  std::vector<std::string> logs;
  std::vector<nlohmann::json> events;
  EventSink previous;

  Capture() {
    setLogToStderr(false);
    previous = setEventSink([this](const std::string& event, nlohmann::json fields) {
      if (event == "log") {
        logs.push_back(fields["text"]);
      } else {
        // The name is stored inside the JSON so that count() can match entries from the sink and
        // from the audio observer alike.
        fields["event"] = event;
        events.push_back(std::move(fields));
      }
    });
    setAudioObserver([this](const std::string& kind, const nlohmann::json& fields) {
      // The observer gets const fields, so they are copied before the name is added.
      nlohmann::json f = fields;
      f["event"] = kind;
      events.push_back(std::move(f));
    });
  }
  ~Capture() {
    // The observer is cleared, not restored, whereas the sink goes back to the one found on
    // construction. Both callbacks point at this object and must be gone before it is.
    setAudioObserver(nullptr);
    setEventSink(previous);
    setLogToStderr(true);
  }

  int count(const std::string& event, const std::string& action) const {
    int n = 0;
    // The order of the two tests matters: "action" is read only from entries of the wanted kind,
    // and those must have that key, since [] on const JSON does not add a missing one.
    for (const auto& e : events) n += e["event"] == event && e["action"] == action;
    return n;
  }
};

using test::ScopedEnv;

// The clock starts at 0 and two clips are ready: "click" of 0.25 s and "tone" of 0.5 s. A failed
// ASSERT in SetUp keeps the test body from running.
class SimulatedAudio : public testing::Test {
 protected:
  void SetUp() override {
    audio.init(Mode::Simulated);
    // 0.25 s exactly, from the folder's index: clean boundaries for the clock.
    ASSERT_TRUE(audio.loadClip("click", media("indexed/click.wav")));
    ASSERT_TRUE(audio.loadClip("tone", media("tone.ogg")));
  }

  Capture capture;  // outlives `audio`, which may log while shutting down
  AudioSystem audio;
};

TEST_F(SimulatedAudio, ClipLengthComesFromTheFoldersIndexElseFromTheFile) {
  struct Case {
    const char* name;
    const char* file;
    double length;
  } cases[] = {
      {"tone", "tone.ogg", 0.5},                // probed: OGG container duration
      {"beep", "tone.wav", 0.25},               // probed: WAV
      {"click", "indexed/click.wav", 0.25},     // index entry by clip name; the file is 0.1 s
      {"ui.tap", "indexed/click.wav", 0.25},    // index entry by file name
      {"deep", "indexed/sub/deep.wav", 0.4},    // index a folder up, keyed "sub/deep"
      {"badindex", "badindex/click.wav", 0.1},  // unreadable index: the file is probed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(audio.loadClip(c.name, media(c.file)));
    EXPECT_NEAR(audio.clipLength(c.name), c.length, 0.01);
  }
  // Only the unreadable index may log; files without an index entry are probed quietly.
  ASSERT_EQ(capture.logs.size(), 1u);
  EXPECT_NE(capture.logs[0].find("badindex/index.json"), std::string::npos) << capture.logs[0];
}

TEST_F(SimulatedAudio, OneShotPlaysUntilItsLengthHasPassedOnTheClock) {
  audio.setTime(1.0);
  VoiceId v = audio.play("click", 0.8f);
  ASSERT_TRUE(v);
  EXPECT_TRUE(audio.isPlaying(v));
  audio.advance(0.1);
  EXPECT_NEAR(audio.position(v), 0.1, 1e-9);
  // Started at 1.0 with 0.25 s to play, the voice ends at 1.25. The end is exclusive: it still
  // plays at 1.2499 and no longer at 1.25.
  audio.setTime(1.2499);
  EXPECT_TRUE(audio.isPlaying(v));
  audio.setTime(1.25);
  EXPECT_FALSE(audio.isPlaying(v));
  // Moving on after the end must not report it a second time, and a natural end counts as "end",
  // not "stop".
  audio.advance(1.0);
  EXPECT_EQ(capture.count("sound", "play"), 1);
  EXPECT_EQ(capture.count("sound", "end"), 1);
  EXPECT_EQ(capture.count("sound", "stop"), 0);
}

TEST_F(SimulatedAudio, LoopPlaysUntilStoppedAndLoopOffFinishesThePass) {
  VoiceId loop = audio.play("click", 1.0f, true);
  // Forty passes of 0.25 s take 10.0 s, so at 10.1 the position is 0.1 s into the next pass.
  audio.setTime(10.1);
  EXPECT_TRUE(audio.isPlaying(loop));
  EXPECT_NEAR(audio.position(loop), 0.1, 1e-9);
  audio.stop(loop);
  EXPECT_FALSE(audio.isPlaying(loop));
  EXPECT_EQ(capture.count("sound", "stop"), 1);

  // Looping off in the pass [20.5, 20.75): it ends at 20.75, not at once and not after 0.25 s.
  audio.setTime(20.0);
  VoiceId v = audio.play("click", 1.0f, true);
  audio.setTime(20.6);
  audio.setLoop(v, false);
  audio.setTime(20.7499);
  EXPECT_TRUE(audio.isPlaying(v));
  audio.setTime(20.75);
  EXPECT_FALSE(audio.isPlaying(v));

  // Looping on before the end carries a one-shot on.
  VoiceId once = audio.play("click");
  // The one-shot began at 20.75 and would end at 21.0. Looping is turned on at 20.95, just before
  // that.
  audio.advance(0.2);
  audio.setLoop(once, true);
  audio.advance(5.0);
  EXPECT_TRUE(audio.isPlaying(once));
}

TEST_F(SimulatedAudio, StaleVoiceIdLeavesTheChannelsNextSoundAlone) {
  // A single channel forces the second sound into the slot of the first, so the two ids can differ
  // only in something other than the slot.
  audio.init(Mode::Simulated, 1);
  ASSERT_TRUE(audio.loadClip("click", media("indexed/click.wav")));
  VoiceId first = audio.play("click");
  audio.advance(0.3);  // ended
  VoiceId second = audio.play("click", 0.5f);
  ASSERT_EQ(first.slot, second.slot);
  ASSERT_NE(first, second);
  audio.stop(first);
  audio.setVolume(first, 0);
  audio.setLoop(first, true);
  EXPECT_FALSE(audio.isPlaying(first));
  EXPECT_TRUE(audio.isPlaying(second));
  // The second sound began at 0.3 s and ends at 0.55 s, so at 0.6 s it must be over.
  audio.advance(0.3);
  EXPECT_FALSE(audio.isPlaying(second)) << "the stale setLoop must not have made it loop";
}

TEST_F(SimulatedAudio, BusyChannelsGiveWayOldestOneShotFirst) {
  audio.init(Mode::Simulated, 3);
  ASSERT_TRUE(audio.loadClip("tone", media("tone.ogg")));
  // The loop is the oldest voice of all, yet it must survive both times: only one-shots give way
  // here.
  VoiceId music = audio.play("tone", 1.0f, true);
  VoiceId a = audio.play("tone");
  // The small steps give the one-shots different start times, so "oldest" is well defined. The 0.5
  // s tone is far from ending, so a voice that stops was displaced.
  audio.advance(0.01);
  VoiceId b = audio.play("tone");
  audio.advance(0.01);
  VoiceId c = audio.play("tone");
  EXPECT_FALSE(audio.isPlaying(a));
  for (VoiceId v : {music, b, c}) EXPECT_TRUE(audio.isPlaying(v));
  VoiceId d = audio.play("tone");
  // The three channels hold music, b and c by now, which makes b the oldest one-shot.
  EXPECT_FALSE(audio.isPlaying(b));
  for (VoiceId v : {music, c, d}) EXPECT_TRUE(audio.isPlaying(v));
}

TEST_F(SimulatedAudio, UnusableClipLogsItsFileOnceAndPlaysAsSilence) {
  for (const char* file : {"no-such-clip.ogg", "junk.ogg"}) {
    SCOPED_TRACE(file);
    capture.logs.clear();
    std::string name = std::string("bad-") + file;
    EXPECT_FALSE(audio.loadClip(name, media(file)));
    // The second attempt fails as well but adds no log line; the failure is remembered under the
    // clip's name.
    EXPECT_FALSE(audio.loadClip(name, media(file)));
    ASSERT_EQ(capture.logs.size(), 1u);
    EXPECT_NE(capture.logs[0].find(media(file)), std::string::npos) << capture.logs[0];
    // A failed clip stays registered with length 0. Playing it gives a valid id that is already
    // finished, unlike a name that was never loaded, which gives a null id.
    EXPECT_TRUE(audio.hasClip(name));
    EXPECT_EQ(audio.clipLength(name), 0);
    VoiceId v = audio.play(name);
    EXPECT_TRUE(v);
    EXPECT_FALSE(audio.isPlaying(v));
    audio.advance(1.0);
  }
}

TEST_F(SimulatedAudio, ClipNeverLoadedGivesANullVoice) {
  VoiceId v = audio.play("never-loaded");
  EXPECT_FALSE(v);
  EXPECT_EQ(capture.logs.size(), 1u);
  // A null id must be accepted here without effect.
  audio.stop(v);
  EXPECT_FALSE(audio.isPlaying(v));
}

TEST_F(SimulatedAudio, MusicPlaysOnAtVolumeZeroAndRestartsFromTheBeginning) {
  audio.playMusic(media("tone.ogg"), false, 1.0f);
  audio.setTime(0.3);
  audio.setMusicVolume(0);
  audio.setTime(0.45);
  EXPECT_TRUE(audio.musicPlaying());
  // Restarted at 0.45, the 0.5 s tone now ends at 0.95, between the two checks below. Without the
  // restart it would have ended at 0.5.
  audio.playMusic(media("tone.ogg"), false, 1.0f);  // 0.5 s more from here
  audio.setTime(0.9);
  EXPECT_TRUE(audio.musicPlaying());
  audio.setTime(0.96);
  EXPECT_FALSE(audio.musicPlaying());
  EXPECT_EQ(capture.count("music", "play"), 2);
  // The first play was replaced before its end, so only the second one reports "end".
  EXPECT_EQ(capture.count("music", "end"), 1);

  audio.playMusic(media("tone.ogg"), true, 0.5f);
  audio.setTime(100);
  EXPECT_TRUE(audio.musicPlaying());
  audio.stopMusic();
  EXPECT_FALSE(audio.musicPlaying());
  EXPECT_TRUE(capture.logs.empty());

  audio.playMusic(media("no-such-music.ogg"), false);
  audio.playMusic(media("no-such-music.ogg"), false);
  EXPECT_FALSE(audio.musicPlaying());
  // The same missing file is asked for twice and logged once.
  EXPECT_EQ(capture.logs.size(), 1u);
}

TEST(DeviceAudio, DummyDriverKeepsTimeByTheEngineClock) {
  ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  Capture capture;
  AudioSystem audio;
  audio.init(Mode::Device);
  ASSERT_EQ(audio.mode(), Mode::Device);
  EXPECT_EQ(audio.driver(), "dummy");
  // The dummy driver opens like a real device but makes no sound, which silent() reports.
  EXPECT_TRUE(audio.silent());

  ASSERT_TRUE(audio.loadClip("tone", media("tone.ogg")));
  EXPECT_NEAR(audio.clipLength("tone"), 0.5, 0.01);  // from the decoded samples
  VoiceId v = audio.play("tone");
  VoiceId loop = audio.play("tone", 0.3f, true);
  audio.advance(0.4);
  EXPECT_TRUE(audio.isPlaying(v));
  // At 0.4 s the two voices swap roles. The former loop finishes its pass at 0.5 s, while the
  // one-shot goes on past it, as seen at 0.6 s.
  audio.setLoop(loop, false);
  audio.setLoop(v, true);
  audio.advance(0.2);
  EXPECT_TRUE(audio.isPlaying(v));
  EXPECT_FALSE(audio.isPlaying(loop));
  audio.setLoop(v, false);
  // The second pass of v runs from 0.5 to 1.0 s, so with looping off it is over at 1.1 s.
  audio.advance(0.5);
  EXPECT_FALSE(audio.isPlaying(v));

  // Volume 0 must not shorten the music: it plays at 0.3 s of its 0.5 s and has ended at 0.6 s.
  audio.playMusic(media("tone.ogg"), false, 0);
  audio.advance(0.3);
  EXPECT_TRUE(audio.musicPlaying());
  audio.advance(0.3);
  EXPECT_FALSE(audio.musicPlaying());

  EXPECT_FALSE(audio.loadClip("missing", media("no-such-clip.ogg")));
  EXPECT_EQ(capture.logs.size(), 1u);

  // SDL_mixer is one per process: a second system must not take the device over.
  AudioSystem second;
  // The first system is still alive and holds the device, so this one falls back to simulation and
  // adds a log line of its own.
  second.init(Mode::Device);
  EXPECT_EQ(second.mode(), Mode::Simulated);
  EXPECT_EQ(capture.logs.size(), 2u);
}

// Only meaningful where there is no sound output at all (build machines, CI).
TEST(DeviceAudio, WithoutASoundDeviceRunsSilentAfterOneQuietLine) {
  // The cast gives both list entries the type const char*; a bare nullptr would keep the list's
  // type from being deduced.
  for (const char* asked : {"alsa", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(asked ? asked : "no driver asked for");
    ScopedEnv driver("SDL_AUDIODRIVER", asked);
    Capture capture;
    AudioSystem audio;
    // Captures stderr around init() alone, since sound libraries may print there directly, past
    // the log sink.
    testing::internal::CaptureStderr();
    audio.init(Mode::Device);
    std::string err = testing::internal::GetCapturedStderr();
    // GTEST_SKIP returns from the whole test, so the remaining case is not tried either.
    if (audio.driver() != "dummy") GTEST_SKIP() << "this machine has sound output: " << audio.driver();
    EXPECT_EQ(audio.mode(), Mode::Device);
    ASSERT_EQ(capture.logs.size(), 1u);
    EXPECT_NE(capture.logs[0].find("dummy"), std::string::npos) << capture.logs[0];
    EXPECT_EQ(err.find("ALSA"), std::string::npos) << err;
    ASSERT_TRUE(audio.loadClip("tone", media("tone.ogg")));
    // A voice still counts as playing although nothing can be heard.
    EXPECT_TRUE(audio.isPlaying(audio.play("tone")));
  }
}

}  // namespace
}  // namespace bz
