/*
 * Maps sound numbers to clips and plays them on the sources of whichever AudioRef is current. A
 * request goes from the static helpers to the instance, through clipOf for the clip and
 * pickOneShot for the source, and ends in start(src, clip), which leaves the clip on the source.
 * StopSound relies on that trace: it finds its source by comparing clips, as no list of running
 * sounds is kept. The sources are looked up anew on each call, so the service can outlive the
 * scene that holds them.
 */
#include "shell/sound_manager.h"

#include "platform/audio_source.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "shell/audio_ref.h"

namespace bz {

Ref<SoundManager> SoundManager::instance;

BZ_REGISTER(SoundManager) {
  c.field("sounds", &SoundManager::sounds);
  c.staticField("instance", &SoundManager::instance);
}

std::string soundNameText(SoundName s) {
  // Numbers 0 to 49 give their names; 50 gives "#50" and -1 gives "#-1", so log lines can name a
  // bad value without reading past the table.
  int n = int(s);
  const auto& names = EnumNames<SoundName>::names();
  return n >= 0 && n < int(names.size()) ? names[size_t(n)] : "#" + std::to_string(n);
}

void SoundManager::awake() {
  // The test against `this` lets the current holder pass. A later copy returns before it touches
  // `instance` or preloads its clips.
  if (instance && instance.get() != this) {
    obj().setActive(false);
    return;
  }
  instance = this;
  Engine& engine = *Engine::current();
  // A wrong count is only logged and the service still runs, because clipOf checks the index on
  // each lookup.
  if (int(sounds.size()) != kSoundNameCount)
    log("sound service " + obj().path() + ": " + std::to_string(sounds.size()) + " clips for " +
        std::to_string(kSoundNameCount) + " sounds; the others play nothing");
  // Decoded now, in the start scene, rather than at a child's first tap.
  engine.service<AudioService>().preload(sounds);
}

// Moved to the survivors on the first frame, not in awake(): the engine is still waking the
// other roots of the scene then, and taking a root out of that list skips the next one.
void SoundManager::start() {
  // A copy turned away in awake() must not be kept across scene loads, so the instance is checked
  // again here.
  if (instance.get() == this) Engine::current()->dontDestroyOnLoad(&obj());
}

// Returns a pointer into `sounds`, good only while that vector is not resized. With 48 clips,
// chestAppers (48) and chestshake (49) give null and a log line, where `op` names the call that
// asked.
const AudioClip* SoundManager::clipOf(SoundName s, const char* op) const {
  size_t i = size_t(int(s));
  if (int(s) < 0 || i >= sounds.size()) {
    log(std::string("sound service: ") + op + "(" + soundNameText(s) + "): no clip at index " +
        std::to_string(int(s)) + " of " + obj().path());
    return nullptr;
  }
  return &sounds[i];
}

namespace {
// The pool rule: the first of src1..src4 that is quiet, else src5 if quiet, else defaultsrc
// (cut off if it is playing).
AudioSource* pickOneShot(AudioRef& r) {
  // Null sources are passed over. If src1 is playing, src2 is unset and src3 is quiet, src3 is
  // taken.
  for (AudioSource* c : {r.src1.get(), r.src2.get(), r.src3.get(), r.src4.get()})
    if (c && !c->isPlaying()) return c;
  if (r.src5 && !r.src5->isPlaying()) return r.src5.get();
  // Returned without asking whether it is playing, so the result is null only when defaultsrc
  // itself is unset.
  return r.defaultsrc.get();
}
}  // namespace

// Setting the clip replaces what the source held before, and the clip stays there after the sound
// ends, which is what StopSound searches for.
void SoundManager::start(AudioSource& src, const AudioClip& clip) {
  src.clip = clip;
  src.play();
}

void SoundManager::PlaySound(SoundName s) {
  AudioRef* r = AudioRef::instance.get();
  // Returns without a log line, unlike the other calls, which report a missing AudioRef.
  if (!r) return;
  const AudioClip* clip = clipOf(s, "PlaySound");
  if (!clip) return;
  AudioSource* src = pickOneShot(*r);
  if (!src) {
    log("sound service: PlaySound(" + soundNameText(s) + "): " + r->obj().path() + " has no free source");
    return;
  }
  start(*src, *clip);
  emitEvent("sound", {{"name", soundNameText(s)}});
}

// Takes the clip directly, so it needs no sound number. Its event is "audio" with the object's
// path and the clip's name, where PlaySound emits "sound".
void SoundManager::PlaySoundClip(const AudioClip& clip) {
  AudioRef* r = AudioRef::instance.get();
  if (!r) {
    log("sound service: PlaySoundClip(" + clip.name + "): no audio sources in this scene");
    return;
  }
  AudioSource* src = pickOneShot(*r);
  if (!src) return;
  start(*src, clip);
  emitEvent("audio", {{"object", src->obj().path()}, {"clip", clip.name}});
}

void SoundManager::PlaySoundLoop(SoundName s) {
  AudioRef* r = AudioRef::instance.get();
  if (!r || !r->srcloop) {
    log("sound service: PlaySoundLoop(" + soundNameText(s) + "): no loop source in this scene");
    return;
  }
  const AudioClip* clip = clipOf(s, "PlaySoundLoop");
  if (!clip) return;
  start(*r->srcloop, *clip);
  emitEvent("sound", {{"name", soundNameText(s)}, {"loop", true}});
}

void SoundManager::StopSound(SoundName s) {
  auto fail = [s](const char* why) { log("sound service: StopSound(" + soundNameText(s) + "): " + why); };
  AudioRef* r = AudioRef::instance.get();
  if (!r) return fail("no audio sources in this scene");
  const AudioClip* clip = clipOf(s, "StopSound");
  if (!clip) return;
  // Checked before the search, since an empty clip could match a source that was never given one.
  if (clip->empty()) return fail("the sound has no clip");
  // The search order, which decides the source when several hold the same clip; one call stops at
  // most one.
  const std::pair<const char*, AudioSource*> order[] = {{"src1", r->src1.get()},
                                                        {"src2", r->src2.get()},
                                                        {"src3", r->src3.get()},
                                                        {"src4", r->src4.get()},
                                                        {"src5", r->src5.get()},
                                                        {"srcloop", r->srcloop.get()},
                                                        {"defaultsrc", r->defaultsrc.get()}};
  std::string missing;
  for (auto [name, src] : order) {
    if (!src) {
      missing += missing.empty() ? name : std::string(", ") + name;
      continue;
    }
    if (src->clip == *clip) {
      src->stop();
      emitEvent("soundstop", {{"name", soundNameText(s)}});
      break;
    }
  }
  // Lists only the unset sources met before the search ended: with src2 and src5 unset and a match
  // on src3, just src2 is named.
  if (!missing.empty()) log("sound service: StopSound: " + r->obj().path() + " has no " + missing);
}

void SoundManager::play(SoundName s) {
  if (auto* sm = get()) sm->PlaySound(s);
}

void SoundManager::playLoop(SoundName s) {
  if (auto* sm = get()) sm->PlaySoundLoop(s);
}

void SoundManager::stop(SoundName s) {
  if (auto* sm = get()) sm->StopSound(s);
}

}  // namespace bz
