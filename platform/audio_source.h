// AudioSource: a behaviour that plays clips for its object: sound effects, spoken names,
// piano notes, and background music (a looping source, e.g. "music/menu").
//
// play() starts `clip` from its beginning at once, cutting what the source played before;
// playOneShot() adds a clip on top, as often as asked, without touching `clip`. The source
// keeps its clip after the clip ends, so game code can ask which clip it holds.
// isPlaying() is true while the clip (or any of its one-shots) sounds: until the clip's
// length has passed on the engine's clock, for ever when looping. Volume 0 and `mute` keep
// playing, silently.
//
// With playOnAwake, the clip starts each time the source becomes active and enabled.
// Deactivating, disabling or destroying the source stops everything it plays.
//
// Each clip the source starts is an "audio" event {"object": path, "clip": name} unless
// reportEvents is off (the sound service's sources, which report their own "sound" events).
//
// Fields written directly (volume, mute, loop) reach what is playing in the same frame's
// Audio phase; setVolume()/setMute()/setLoop() apply at once.
#pragma once

#include <vector>

#include "platform/audio_service.h"
#include "platform/registry.h"

namespace bz {

class AudioSource : public Behaviour {
  BZ_BEHAVIOUR(AudioSource, Behaviour)
 public:
  AudioClip clip;
  float volume = 1;  // 0..1
  bool loop = false;
  bool playOnAwake = true;
  bool mute = false;
  float pitch = 1;  // read from scene files; playback ignores it
  bool reportEvents = true;

  void play();
  void playOneShot(const AudioClip& oneShot, float volumeScale = 1);
  void stop();
  bool isPlaying() const;
  // Seconds into the clip (the current pass when looping); 0 when it is not playing.
  double time() const;
  void setVolume(float v);
  void setMute(bool on);
  void setLoop(bool on);

  // Messages: "Play", "Stop", "PlayOneShot" with a clip name.
  void Play() { play(); }
  void Stop() { stop(); }
  void PlayOneShot(const std::string& name) { playOneShot(AudioClip(name)); }

 protected:
  void awake() override;
  void onEnable() override;
  void onDisable() override;

 private:
  friend class AudioService;
  struct OneShot {
    VoiceId voice;
    float scale = 1;
  };

  float effectiveVolume() const;
  void announce(const AudioClip& started);
  void startWatching(AudioService& audio);
  // Hands changed fields to the voices; false once nothing plays any more.
  bool refresh(AudioService& audio);

  VoiceId voice_;
  std::vector<OneShot> oneShots_;
  float appliedVolume_ = -1;
  bool appliedLoop_ = false;
  bool watched_ = false;
};

}  // namespace bz
