/*
 * Turns what scenes and game code ask of a source into voices on the audio service, and keeps
 * those voices in step with the source's fields. Both kinds of start take one path: refuse when
 * inactive, bring the service up, refresh what still sounds, start the voice, then join the
 * service's watch list and send the event. Stopping, asking and changing settings only look for a
 * service that is already there, so they do nothing to audio when it was not brought up.
 */
#include "platform/audio_source.h"

#include "platform/automation.h"
#include "platform/engine.h"
#include "platform/log.h"

namespace bz {

BZ_REGISTER(AudioSource) {
  c.field("clip", &AudioSource::clip);
  c.field("volume", &AudioSource::volume);
  c.field("loop", &AudioSource::loop);
  c.field("playOnAwake", &AudioSource::playOnAwake);
  c.field("mute", &AudioSource::mute);
  c.field("pitch", &AudioSource::pitch);
  c.field("reportEvents", &AudioSource::reportEvents);
  c.op("Play", &AudioSource::Play);
  c.op("Stop", &AudioSource::Stop);
  c.op("PlayOneShot", &AudioSource::PlayOneShot);
}

namespace {

// Null when there is no current engine or no service yet; callers then treat the source as silent.
AudioService* existingService() {
  Engine* e = Engine::current();
  return e ? e->findService<AudioService>() : nullptr;
}

AudioService* service() {
  Engine* e = Engine::current();
  return e ? &e->service<AudioService>() : nullptr;
}

struct Properties {
  Properties() {
    registerProperty("playing", [](GameObject& o) -> std::optional<nlohmann::json> {
      if (auto* s = o.get<AudioSource>()) return s->isPlaying();
      return std::nullopt;
    });
  }
} g_properties;

}  // namespace

float AudioSource::effectiveVolume() const { return mute ? 0 : clampVolume(volume); }

void AudioSource::announce(const AudioClip& started) {
  if (reportEvents) emitEvent("audio", {{"object", obj().path()}, {"clip", started.name}});
}

// The flag keeps a source that starts several voices from being handed to the service again each
// time.
void AudioSource::startWatching(AudioService& audio) {
  if (watched_) return;
  watched_ = true;
  audio.watch(*this);
}

void AudioSource::play() {
  if (!isActiveAndEnabled()) {
    log("audio: " + obj().path() + " is inactive; play of '" + clip.name + "' ignored");
    return;
  }
  AudioService* audio = service();
  if (!audio || clip.empty()) return;
  audio->stop(voice_);
  voice_ = {};
  refresh(*audio);  // the one-shots still sounding take settings written since the last frame
  // refresh() has just recorded this volume and loop as applied, so the new voice begins with the
  // same values and needs no update on the next refresh.
  voice_ = audio->play(clip, effectiveVolume(), loop);
  startWatching(*audio);
  announce(clip);
}

void AudioSource::playOneShot(const AudioClip& oneShot, float volumeScale) {
  if (!isActiveAndEnabled()) {
    log("audio: " + obj().path() + " is inactive; one-shot '" + oneShot.name + "' ignored");
    return;
  }
  AudioService* audio = service();
  if (!audio || oneShot.empty()) return;
  float scale = clampVolume(volumeScale);
  refresh(*audio);
  // The scale is kept with the voice so later volume changes can be multiplied by it: volume 0.5
  // with scale 0.5 starts at 0.25, and raising volume to 1 moves it to 0.5. A null id is not
  // stored.
  if (VoiceId v = audio->play(oneShot, effectiveVolume() * scale, false)) oneShots_.push_back({v, scale});
  startWatching(*audio);
  announce(oneShot);
}

void AudioSource::stop() {
  AudioService* audio = existingService();
  if (audio) {
    audio->stop(voice_);
    for (const OneShot& s : oneShots_) audio->stop(s.voice);
  }
  voice_ = {};
  oneShots_.clear();
}

bool AudioSource::isPlaying() const {
  AudioService* audio = existingService();
  if (!audio) return false;
  if (audio->isPlaying(voice_)) return true;
  for (const OneShot& s : oneShots_)
    if (audio->isPlaying(s.voice)) return true;
  return false;
}

double AudioSource::time() const {
  AudioService* audio = existingService();
  return audio ? audio->position(voice_) : 0;
}

void AudioSource::setVolume(float v) {
  volume = v;
  if (AudioService* audio = existingService()) refresh(*audio);
}

void AudioSource::setMute(bool on) {
  mute = on;
  if (AudioService* audio = existingService()) refresh(*audio);
}

void AudioSource::setLoop(bool on) {
  loop = on;
  if (AudioService* audio = existingService()) refresh(*audio);
}

// Compares the fields with what was last handed over, so an unchanged source sends nothing. Loop
// goes to the main voice alone, since one-shots are started without looping. Ended one-shots are
// dropped before the result is worked out.
bool AudioSource::refresh(AudioService& audio) {
  float v = effectiveVolume();
  if (v != appliedVolume_) {
    appliedVolume_ = v;
    audio.setVolume(voice_, v);
    for (const OneShot& s : oneShots_) audio.setVolume(s.voice, v * s.scale);
  }
  if (loop != appliedLoop_) {
    appliedLoop_ = loop;
    audio.setLoop(voice_, loop);
  }
  std::erase_if(oneShots_, [&audio](const OneShot& s) { return !audio.isPlaying(s.voice); });
  return audio.isPlaying(voice_) || !oneShots_.empty();
}

// The first source to wake brings the service up, which loads the clips of the whole scene.
void AudioSource::awake() { service(); }

void AudioSource::onEnable() {
  if (playOnAwake && !clip.empty()) play();
}

void AudioSource::onDisable() { stop(); }

}  // namespace bz
