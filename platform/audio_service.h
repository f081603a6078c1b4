// The engine's audio: the sound layer opened for the run, the clips it has loaded, and the
// AudioClip field type that scene files name clips with.
//
// Clip names. A clip is named by its file's path under the content directory, without the
// extension: "sounds/horn", "voice/en/cat", "notes/c4", "music/menu". A name written with
// its extension ("sounds/horn.ogg") is the same clip; the file is NAME.ogg, else NAME.wav.
//
// The service is engine.service<AudioService>(): created by the first AudioSource that
// wakes, or earlier by anyone who asks (the earlier, the more clips are loaded before they
// are needed). Headless engines run the layer Simulated, others on the sound device (silent,
// with one log line, when there is none). Its clock is the engine's time, never the mixer's,
// so "is it still playing" reads the same in a window and headless.
//
// Clips are loaded once, when a scene holding an AudioSource that names them is activated,
// so nothing is decoded in the middle of play; a clip played from code that was never
// named by a scene is loaded on its first play. A missing or broken file gets one log line
// and plays as silence.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/registry.h"

namespace bz {

class AudioSource;

struct AudioClip {
  std::string name;  // "" = no clip

  AudioClip() = default;
  AudioClip(std::string clipName);  // NOLINT: a clip is written as its name
  AudioClip(const char* clipName) : AudioClip(std::string(clipName)) {}  // NOLINT

  bool empty() const { return name.empty(); }
  bool operator==(const AudioClip&) const = default;
};

// The clip's file under contentDir, or "" when it has none.
std::string clipFile(const std::string& contentDir, const AudioClip& clip);

// A clip name, or null for none. A clip whose file is not in the content directory is
// reported with the scene file's line and the field, and the scene loads on.
template <>
struct Codec<AudioClip> {
  static const char* type() { return "clip"; }
  static json toJson(const AudioClip& v) { return v.name; }
  static void fromJson(const json& j, AudioClip& v, LoadContext& c);
};

class AudioService : public Service {
 public:
  explicit AudioService(Engine& engine);
  ~AudioService() override;  // stops every sound and closes the device

  AudioSystem& system() { return audio_; }

  // Loads a clip if it is not loaded yet. False when it has no sound (no file, or a file
  // that cannot be read); that is logged once per clip.
  bool preload(const AudioClip& clip);
  void preload(const std::vector<AudioClip>& clips);
  // Seconds; 0 for no clip or one without sound.
  double length(const AudioClip& clip);

  // Starts the clip at once, so it is heard from this frame's mix. A null id for no clip
  // or one without sound.
  VoiceId play(const AudioClip& clip, float volume, bool loop);
  void stop(VoiceId voice);
  void setVolume(VoiceId voice, float volume);
  void setLoop(VoiceId voice, bool loop);
  bool isPlaying(VoiceId voice);
  double position(VoiceId voice);

  // A source with voices is looked at in the Audio phase of each frame until they end, so
  // settings written straight into its fields reach what it plays.
  void watch(AudioSource& source);

 private:
  void syncClock();
  void preloadTree(GameObject& root);
  void endOfFrame();

  Engine& engine_;
  AudioSystem audio_;
  std::unordered_map<std::string, bool> clips_;  // name -> has sound
  std::vector<Ref<AudioSource>> watched_;
};

}  // namespace bz
