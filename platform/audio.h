// The sound layer under the engine's audio sources: clips, voices and one music stream.
//
// Two modes. Device opens SDL_mixer (48 kHz, stereo, 512-frame buffer, so a sound asked for
// in a frame is heard from that frame's mix). Simulated opens nothing at all and is what
// headless runs use.
//
// In both modes the playing flag comes from our own clock, which the engine moves with
// advance(dt) once a frame (or jumps with setTime): a voice plays until its clip's length has
// passed on that clock. The mixer is never asked whether a channel still sounds, because the
// dummy driver runs about 5% fast and a real device starts a sound up to one buffer late;
// game logic ("wait for the sound to end") must read the same in a window and headless.
//
// Device mode with no usable sound device (no sound server, no card, or Mix_OpenAudio
// failing) logs one line and goes on with SDL's dummy driver: the game runs silent and
// everything else behaves as with a device. When neither a sound server nor /dev/snd is
// found, the dummy driver is chosen at once without trying the real ones, and ALSA's own
// error printing is switched off for the process (a no-op handler), so stderr stays clean. SDL_AUDIODRIVER,
// when set, is tried first as given. Only one Device-mode system can be open per process (SDL_mixer is
// global); a second one logs and runs Simulated.
//
// Clips are loaded once by name. Device mode decodes them into memory (WAV, OGG Vorbis).
// Simulated mode decodes nothing and only needs a clip's length: from the nearest
// "index.json" in the clip's folder or up to three folders above ({"<name>": seconds}, as
// the content pipeline writes it), looked up by the clip's name, then by the file's path
// relative to the index without extension ("en/cat" for voice/en/cat.ogg under
// voice/index.json); without an entry, from the file's duration as libavformat reads it.
// A clip that cannot be loaded logs one line naming the file and stays usable: length 0,
// playing it is silence (a one-shot ends at once, a loop "plays" until stopped).
//
// Voices are a fixed set of mixing channels (32 by default). VoiceId is generation-checked:
// once a voice has ended or was stopped, its id reads as not playing and stop/setVolume on it
// do nothing, even after its channel has gone to another sound. When every channel is busy,
// play() takes the channel of the oldest one-shot voice (or, if all loop, the oldest voice).
//
// Music is one stream (Mix_Music in Device mode, not decoded up front). It keeps playing at
// volume 0, so callers can fade it out and in again without losing its place; playMusic()
// restarts it from the beginning, even with the same file.
//
// Fades are the callers' business: setVolume/setMusicVolume each frame.
//
// Notifications, for tests and diagnostics (not the headless output: the sound service and
// the audio sources report what the game played there):
//   "sound" {"action":"play","clip","voice","volume","loop"}, {"action":"stop"|"end","clip","voice"}
//   "music" {"action":"play","path","loop","volume"}, {"action":"stop"|"end","path"}
// "end" is sent when advance()/setTime() finds that a one-shot voice or the music has finished.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace bz {

// A playing voice. Null (default) never plays. Stays valid, but reads as finished, once its
// sound has ended.
struct VoiceId {
  uint32_t slot = 0;  // 1-based channel slot; 0 is null
  uint32_t gen = 0;
  constexpr explicit operator bool() const { return slot != 0; }
  constexpr bool operator==(const VoiceId&) const = default;
  constexpr uint64_t key() const { return (uint64_t(gen) << 32) | slot; }
};

// A volume as the layer keeps it: clamped to [0, 1], and 0 for NaN or an infinity.
float clampVolume(float v);

// Receives the notifications listed above; nullptr turns them off (the default).
using AudioObserver = std::function<void(const std::string& kind, const nlohmann::json& fields)>;
void setAudioObserver(AudioObserver observer);

class AudioSystem {
 public:
  enum class Mode { Device, Simulated };

  AudioSystem();
  ~AudioSystem();  // stops everything and closes the device
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  // Opens the layer with `voices` mixing channels. Never fails: Device mode falls back to the
  // dummy driver, or to Simulated, as described above. Calling it again re-opens.
  void init(Mode mode, int voices = 32);
  void shutdown();

  // Mode actually running (Simulated also when init() was never called).
  Mode mode() const;
  // "simulated", "dummy" (silent), or the SDL driver that makes sound ("pulseaudio", "alsa", ...).
  const std::string& driver() const;
  bool silent() const;

  // The clock of playback, in seconds. advance() ignores negative steps.
  void advance(double dt);
  void setTime(double t);
  double time() const;

  // Loads a clip under `name`; a name already loaded is kept as it is (returns true if that
  // one has sound). Returns false, after one log line, when the file cannot be used.
  bool loadClip(const std::string& name, const std::string& path);
  bool hasClip(const std::string& name) const;
  // Seconds; 0 for a clip that failed to load or was never loaded.
  double clipLength(const std::string& name) const;

  // Starts `clip` now. volume in [0, 1]. An unknown name logs and returns a null id.
  VoiceId play(const std::string& clip, float volume = 1.0f, bool loop = false);
  void stop(VoiceId voice);
  void stopAll();
  void setVolume(VoiceId voice, float volume);
  // Turning looping off lets the current pass finish; turning it on continues into a new pass
  // (in Device mode the mixer restarts the clip at the first advance() after the pass ends).
  void setLoop(VoiceId voice, bool loop);
  bool isPlaying(VoiceId voice) const;
  // Seconds into the current pass; 0 when not playing.
  double position(VoiceId voice) const;

  // Background music. A missing file logs once and plays as silence (length 0).
  void playMusic(const std::string& path, bool loop = true, float volume = 1.0f);
  void setMusicVolume(float volume);
  void stopMusic();
  bool musicPlaying() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace bz
