// The sound service: every sound effect of the app is asked for by its SoundName and played
// on a source of the current AudioRef.
//
// The first SoundManager of a run wins: it keeps its object across scene loads and serves the
// whole run with its own clips. A later copy (its scene opened again) deactivates its own
// object at once, so its AudioRef never becomes current either.
//
//   if (auto* sm = SoundManager::get()) sm->PlaySound(SoundName::collision);
//   SoundManager::play(SoundName::collision);  // the same, nothing without a service
#pragma once

#include <vector>

#include "platform/audio_service.h"
#include "platform/registry.h"
#include "shell/sound_name.h"

namespace bz {

class AudioSource;

class SoundManager : public Behaviour {
  BZ_BEHAVIOUR(SoundManager, Behaviour)
 public:
  std::vector<AudioClip> sounds;  // one clip per SoundName, at the index of its number (50)

  static Ref<SoundManager> instance;
  static SoundManager* get() { return instance.get(); }

  // On the first free one-shot source (src1..src4, then src5, else defaultsrc, cutting it off).
  // Nothing without a current AudioRef.
  void PlaySound(SoundName s);
  void PlaySoundClip(const AudioClip& clip);
  // On srcloop, replacing what it played.
  void PlaySoundLoop(SoundName s);
  // Stops the first source (src1..src5, srcloop, defaultsrc) that holds the sound's clip, playing
  // or not. Problems are logged, never raised.
  void StopSound(SoundName s);

  static void play(SoundName s);
  static void playLoop(SoundName s);
  static void stop(SoundName s);

 protected:
  void awake() override;
  void start() override;

 private:
  const AudioClip* clipOf(SoundName s, const char* op) const;
  void start(AudioSource& src, const AudioClip& clip);
};

}  // namespace bz
