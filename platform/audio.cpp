/*
 * Runs sounds and music on a clock of its own: each voice stores a start time, and whether it
 * still sounds is worked out from that, its clip's length and `now`, while SDL_mixer is told to
 * follow when a device is open. AudioSystem's methods are a thin face on Impl, which owns the
 * clips, voices, music stream and device. A clip must be loaded before play() can find it; play()
 * then claims a voice, and advance() or setTime() moves the clock and calls sweep() to retire what
 * has finished. The voice at index i uses mixer channel i and is known to callers as slot i + 1.
 * The observer and the device flag are shared by the whole process without locks.
 */
#include "platform/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/log.h"
#include "platform/video_libav.h"

namespace bz {

namespace {
AudioObserver g_audioObserver;
// Calls the observer synchronously, so from sweep() or halt() it runs while the voices are still
// being worked on.
void notifyAudio(const std::string& kind, const nlohmann::json& fields) {
  if (g_audioObserver) g_audioObserver(kind, fields);
}
}  // namespace

void setAudioObserver(AudioObserver observer) { g_audioObserver = std::move(observer); }

// The finite test has to come first: NaN passes through std::clamp unchanged, and mixVolume()
// would then round it to an integer, which has no defined result.
float clampVolume(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

namespace {

namespace fs = std::filesystem;

constexpr int kRate = 48000;
constexpr int kBufferFrames = 512;

// Set by the system that opened the mixer and cleared by that same system's close(), so a second
// one cannot close a device it does not hold.
bool g_deviceTaken = false;

void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// ALSA prints a screenful to stderr when it finds no card. SDL loads the same shared
// libasound, so a handler set here is the one its errors go through. The library stays loaded.
void quietAlsa() {
  static bool done = false;
  if (done) return;
  done = true;
  void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
  // Without the library there is no ALSA output to silence, and `done` is already set, so the load
  // is not tried again.
  if (!lib) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(lib, "snd_lib_error_set_handler"))) set(ignoreAlsaError);
}

// An error such as a denied directory counts as not there, instead of throwing.
bool fileExists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

// Cheap look for something that can make sound, so a machine without any goes straight to
// the dummy driver instead of through every real driver's failure.
bool soundOutputLikely() {
  if (const char* server = std::getenv("PULSE_SERVER"); server && *server) return true;
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run) {
    if (fileExists(fs::path(run) / "pulse" / "native") || fileExists(fs::path(run) / "pipewire-0"))
      return true;
  }
  if (fileExists("/run/pulse/native") || fileExists("/var/run/pulse/native")) return true;
  std::error_code ec;
  // The error_code forms make a missing or unreadable /dev/snd end the loop rather than throw.
  for (fs::directory_iterator it("/dev/snd", ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    // ALSA names playback devices like pcmC0D0p and capture devices like pcmC0D0c, so a machine
    // with just a microphone does not count.
    if (name.starts_with("pcmC") && name.ends_with("p")) return true;
  }
  return false;
}

// Duration from the container, else from the audio stream. Empty with `why` set on failure.
std::optional<double> probeDuration(const std::string& path, std::string& why) {
  quietLibav();
  AVFormatContext* fmt = nullptr;
  // A failed open leaves no context behind, so this early return has nothing to close; the later
  // outcomes all reach the close at the end.
  if (int r = avformat_open_input(&fmt, path.c_str(), nullptr, nullptr); r < 0) {
    why = avError(r);
    return std::nullopt;
  }
  std::optional<double> result;
  if (int r = avformat_find_stream_info(fmt, nullptr); r < 0) {
    why = avError(r);
  } else if (int s = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0); s < 0) {
    why = "no audio stream";
  } else {
    result = avDuration(fmt, fmt->streams[s]);
    if (!result) why = "unknown duration";
  }
  avformat_close_input(&fmt);
  return result;
}

// Maps [0, 1] to the mixer's 0 to 128, so 0.5 gives 64. The input must already be clamped, because
// SDL_mixer takes a negative volume as a query and changes nothing.
int mixVolume(float v) { return int(std::lround(v * MIX_MAX_VOLUME)); }

}  // namespace

struct AudioSystem::Impl {
  // Clips are appended and never removed until close(), so the indexes held by clipIndex and by
  // voices stay valid. `chunk` is owned here and stays null in simulated mode or after a failed
  // load.
  struct Clip {
    std::string name;
    std::string path;
    double length = 0;
    Mix_Chunk* chunk = nullptr;
    bool ok = false;
  };

  struct Voice {
    // Raised on each play, so ids handed out for earlier sounds on this slot stop matching. The
    // first sound gets 1.
    uint32_t gen = 0;
    int clip = -1;
    double start = 0;  // start of the current pass when not looping, of the first when looping
    bool loop = false;
    bool active = false;
    float volume = 1;
    // When the slot last became free, on the playback clock. Minus infinity makes a slot that was
    // never used the first choice of allocate().
    double freedAt = -std::numeric_limits<double>::infinity();
    // Device mode: what the mixer channel was told, to follow setLoop changes.
    bool mixLooping = false;
    // Looping was turned on while the mixer plays the clip once; sweep() has to start the channel
    // again when that pass is over.
    bool restartPending = false;
  };

  struct Music {
    std::string path;
    // Tells a path that was loaded, or failed to load, from the initial state, so playMusic() does
    // not retry and log a broken file each time.
    bool tried = false;
    Mix_Music* stream = nullptr;
    double length = 0;
    double start = 0;
    bool loop = false;
    bool active = false;
    float volume = 1;
  };

  Mode mode = Mode::Simulated;
  std::string driver = "simulated";
  bool device = false;    // SDL_mixer open (real or dummy driver)
  bool sdlAudio = false;  // we hold a reference on SDL's audio subsystem
  double now = 0;
  std::vector<Clip> clips;
  std::unordered_map<std::string, int> clipIndex;
  std::vector<Voice> voices;
  Music music;
  // Parsed index.json by folder. An empty optional records that the folder has no usable one, so
  // it is neither searched nor logged again before close().
  std::map<std::string, std::optional<nlohmann::json>> indexCache;

  ~Impl() { close(); }

  // --- device ------------------------------------------------------------------------------

  bool initSdlAudio(const char* forcedDriver, std::string& problem) {
    // Override priority is needed for the forced driver to win over an SDL_AUDIODRIVER set in the
    // environment. The hint is reset after the attempt so that it does not affect later starts.
    if (forcedDriver) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, forcedDriver, SDL_HINT_OVERRIDE);
    bool ok = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (!ok) problem = std::string("cannot start SDL audio: ") + SDL_GetError();
    if (forcedDriver) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    sdlAudio = ok;
    return ok;
  }

  bool openMixer(int channels, std::string& problem) {
    // The last argument allows no changes, so SDL converts to the device's own format and the
    // mixer keeps 48 kHz, 16-bit stereo.
    if (Mix_OpenAudioDevice(kRate, AUDIO_S16SYS, 2, kBufferFrames, nullptr, 0) != 0) {
      problem = std::string("cannot open the sound device (") + Mix_GetError() + ")";
      return false;
    }
    Mix_AllocateChannels(channels);
    device = true;
    return true;
  }

  void openDevice(int channels) {
    quietAlsa();
    std::string problem;
    const char* asked = std::getenv("SDL_AUDIODRIVER");
    if ((asked && *asked) || soundOutputLikely()) {
      if (initSdlAudio(nullptr, problem) && openMixer(channels, problem)) {
        const char* name = SDL_GetCurrentAudioDriver();
        driver = name ? name : "unknown";
        return;
      }
    } else {
      problem = "no sound server or sound card found";
    }
    // If SDL audio started but the mixer did not open, the subsystem is already held and another
    // SDL_InitSubSystem would just add a reference. SDL_AudioInit replaces the running driver
    // instead.
    bool ok = sdlAudio ? SDL_AudioInit("dummy") == 0 : initSdlAudio("dummy", problem);
    if (ok && openMixer(channels, problem)) {
      driver = "dummy";
      log("audio: " + problem + "; running silent (dummy driver)");
      return;
    }
    log("audio: " + problem + "; running silent (no mixer)");
    releaseSdlAudio();
    // With no mixer at all, the mode itself changes, so later loads take clip lengths from index
    // files or libavformat.
    mode = Mode::Simulated;
    driver = "simulated";
  }

  void releaseSdlAudio() {
    if (!sdlAudio) return;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    sdlAudio = false;
  }

  void open(Mode wanted, int channels) {
    // Closing first gives back a device this system already holds; otherwise re-opening would find
    // it taken and fall back to simulated.
    close();
    // allocate() needs at least one voice to hand out.
    channels = std::max(channels, 1);
    mode = wanted;
    voices.assign(size_t(channels), Voice{});
    if (wanted == Mode::Device) {
      if (g_deviceTaken) {
        log("audio: the sound device is already open in this process; this one runs simulated");
        mode = Mode::Simulated;
      } else {
        openDevice(channels);
        if (device) g_deviceTaken = true;
      }
    }
  }

  void close() {
    // Playback stops before the samples and the stream are freed, and they are freed while the
    // mixer is still open. No "stop" notifications are sent for what was playing.
    if (device) {
      Mix_HaltChannel(-1);
      Mix_HaltMusic();
    }
    for (Clip& c : clips)
      if (c.chunk) Mix_FreeChunk(c.chunk);
    if (music.stream) Mix_FreeMusic(music.stream);
    clips.clear();
    clipIndex.clear();
    voices.clear();
    music = Music{};
    indexCache.clear();
    if (device) {
      Mix_CloseAudio();
      device = false;
      g_deviceTaken = false;
    }
    releaseSdlAudio();
    mode = Mode::Simulated;
    driver = "simulated";
    now = 0;
  }

  // --- clips -------------------------------------------------------------------------------

  const nlohmann::json* folderIndex(const fs::path& folder) {
    std::string key = folder.string();
    auto it = indexCache.find(key);
    if (it == indexCache.end()) {
      std::optional<nlohmann::json> index;
      fs::path file = folder / "index.json";
      if (fileExists(file)) {
        std::ifstream in(file);
        // With exceptions off, a syntax error yields a discarded value, which is not an object and
        // so ends in the log line below.
        nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
        if (j.is_object())
          index = std::move(j);
        else
          log("audio: " + file.string() + " is not a JSON object of clip lengths; reading the files instead");
      }
      it = indexCache.emplace(key, std::move(index)).first;
    }
    // The pointer stays good while other folders are added, because std::map does not move its
    // entries.
    return it->second ? &*it->second : nullptr;
  }

  // The nearest index.json in the clip's folder or above it decides; its keys are paths
  // relative to its folder without the extension ("en/cat" for en/cat.ogg).
  std::optional<double> indexedLength(const std::string& name, const fs::path& path) {
    fs::path file = path.lexically_normal();
    fs::path folder = file.parent_path();
    for (int up = 0; up < 4; ++up) {
      if (const nlohmann::json* index = folderIndex(folder)) {
        fs::path key = file.lexically_relative(folder).replace_extension();
        for (const std::string& k : {name, key.generic_string()}) {
          auto it = index->find(k);
          // An entry that is negative or not a number is passed over, and the second key still
          // gets its chance.
          if (it != index->end() && it->is_number() && it->get<double>() >= 0) return it->get<double>();
        }
        return std::nullopt;
      }
      // Stops at a root such as "/", or at the empty path left when a relative path has been used
      // up, since neither has a parent to go on to.
      if (!folder.has_relative_path()) break;
      folder = folder.parent_path();
    }
    return std::nullopt;
  }

  // Simulated mode reads no samples: the length of `name` comes from the nearest index, else from
  // the file's duration. Empty with `why` set when neither knows it.
  std::optional<double> simulatedLength(const std::string& name, const std::string& path, std::string& why) {
    if (!fileExists(path)) {
      why = "no such file";
      return std::nullopt;
    }
    if (auto len = indexedLength(name, path)) return len;
    return probeDuration(path, why);
  }

  double chunkLength(const Mix_Chunk* chunk) const {
    int freq = 0, channels = 0;
    Uint16 format = 0;
    if (!Mix_QuerySpec(&freq, &format, &channels) || freq <= 0 || channels <= 0) return 0;
    // Mix_LoadWAV has converted the samples to the mixer's format, so the byte count is divided by
    // that format and not by the file's. 384000 bytes / (2 bytes * 2 channels) / 48000 gives 2
    // seconds.
    int bytes = SDL_AUDIO_BITSIZE(format) / 8;
    return double(chunk->alen) / (bytes * channels) / freq;
  }

  bool load(Clip& clip) {
    std::string why;
    if (device) {
      clip.chunk = Mix_LoadWAV(clip.path.c_str());
      if (clip.chunk) {
        clip.length = chunkLength(clip.chunk);
        return true;
      }
      why = Mix_GetError();
    } else if (auto len = simulatedLength(clip.name, clip.path, why)) {
      clip.length = *len;
      return true;
    }
    log("audio: cannot load clip '" + clip.name + "' from " + clip.path + ": " + why +
        "; it plays as silence");
    return false;
  }

  // The pointer lasts until the next clip is added, which may move the vector.
  const Clip* findClip(const std::string& name) const {
    auto it = clipIndex.find(name);
    return it == clipIndex.end() ? nullptr : &clips[size_t(it->second)];
  }

  // --- voices ------------------------------------------------------------------------------

  double length(const Voice& v) const { return clips[size_t(v.clip)].length; }
  double endTime(const Voice& v) const { return v.start + length(v); }
  // The end is exclusive: a 2-second one-shot started at 10 no longer sounds at 12. A one-shot of
  // length 0 therefore never sounds, even at the moment it starts.
  bool sounding(const Voice& v) const { return v.active && (v.loop || now < endTime(v)); }

  // Tests the clock as well as the generation, so a voice past its end reads as finished even
  // before sweep() has retired it.
  Voice* find(VoiceId id) {
    if (id.slot == 0 || id.slot > voices.size()) return nullptr;
    Voice& v = voices[id.slot - 1];
    return v.gen == id.gen && sounding(v) ? &v : nullptr;
  }
  const Voice* find(VoiceId id) const { return const_cast<Impl*>(this)->find(id); }

  // The slot comes from the element's address, so `v` must be a reference into `voices` and not a
  // copy.
  VoiceId idOf(const Voice& v) const { return {uint32_t(&v - voices.data()) + 1, v.gen}; }
  int channelOf(const Voice& v) const { return int(&v - voices.data()); }

  void emitVoice(const char* action, const Voice& v) {
    notifyAudio("sound",
                {{"action", action}, {"clip", clips[size_t(v.clip)].name}, {"voice", idOf(v).key()}});
  }

  // Retires voices and music whose time is up, and restarts mixer channels that looping was
  // turned on for.
  void sweep() {
    for (Voice& v : voices) {
      if (!v.active) continue;
      if (!sounding(v)) {
        v.active = false;
        // Uses the moment the sound ended, not the moment it was noticed, so a long frame does not
        // blur the order in which allocate() reuses slots.
        v.freedAt = endTime(v);
        emitVoice("end", v);
      } else if (v.restartPending && now >= endTime(v)) {
        Mix_Chunk* chunk = clips[size_t(v.clip)].chunk;
        // A 2-second clip started at 10 and set looping at 11 is due at 12. It restarts at the
        // first sweep that finds the channel idle, or at 12.25 at the latest. The voice's start
        // stays 10, so position() is not disturbed by the delay.
        int ch = channelOf(v);
        // Let the tail of the pass out first; the mixer may start a buffer late.
        if (!Mix_Playing(ch) || now >= endTime(v) + 0.25) {
          if (chunk) Mix_PlayChannel(ch, chunk, -1);
          v.restartPending = false;
          v.mixLooping = true;
        }
      }
    }
    if (music.active && !music.loop && now >= music.start + music.length) {
      music.active = false;
      notifyAudio("music", {{"action", "end"}, {"path", music.path}});
    }
  }

  // Takes the slot that has been free longest, which gives a late mixer time to finish the tail of
  // the last sound there. With none free, one-shots go before loops and older before newer: a loop
  // from 1 and one-shots from 3 and 5 lose the one from 3.
  Voice* allocate() {
    Voice* best = nullptr;
    for (Voice& v : voices)
      if (!v.active && (!best || v.freedAt < best->freedAt)) best = &v;
    if (best) return best;
    for (Voice& v : voices)
      if (!best || (best->loop && !v.loop) || (best->loop == v.loop && v.start < best->start)) best = &v;
    log("audio: all " + std::to_string(voices.size()) + " voices busy; cutting '" +
        clips[size_t(best->clip)].name + "'");
    halt(*best, "stop");
    return best;
  }

  // The notification needs the voice's clip and generation, so this must run before play() gives
  // the slot to the new sound.
  void halt(Voice& v, const char* action) {
    if (device) Mix_HaltChannel(channelOf(v));
    v.active = false;
    v.freedAt = now;
    emitVoice(action, v);
  }

  VoiceId play(const std::string& name, float volume, bool loop) {
    auto it = clipIndex.find(name);
    if (it == clipIndex.end()) {
      log("audio: play of clip '" + name + "', which was never loaded");
      return {};
    }
    // Covers a system that was never initialised; it plays in simulated mode with the default
    // number of voices.
    if (voices.empty()) voices.assign(32, Voice{});
    // Frees finished voices first, so that allocate() does not cut a sound while a slot is really
    // available.
    sweep();
    Voice& v = *allocate();
    ++v.gen;
    v.clip = it->second;
    v.start = now;
    v.loop = loop;
    v.active = true;
    v.volume = clampVolume(volume);
    v.freedAt = -std::numeric_limits<double>::infinity();
    v.mixLooping = loop;
    v.restartPending = false;
    if (device) {
      int ch = channelOf(v);
      // A time limit set by setLoop() for the previous sound must not cut this one short.
      Mix_ExpireChannel(ch, -1);
      if (Mix_Chunk* chunk = clips[size_t(v.clip)].chunk) {
        Mix_Volume(ch, mixVolume(v.volume));
        Mix_PlayChannel(ch, chunk, loop ? -1 : 0);
      } else {
        // A clip without samples must be silent, but the mixer may still be playing out the sound
        // that had this channel before.
        Mix_HaltChannel(ch);
      }
    }
    notifyAudio(
        "sound",
        {{"action", "play"}, {"clip", name}, {"voice", idOf(v).key()}, {"volume", v.volume}, {"loop", loop}});
    return idOf(v);
  }

  void setLoop(Voice& v, bool loop) {
    if (v.loop == loop) return;
    double len = length(v);
    if (!loop && len > 0) {
      // Finish the pass in progress: rebase the start onto it.
      v.start += std::floor((now - v.start) / len) * len;
    }
    v.loop = loop;
    if (!device) return;
    int ch = channelOf(v);
    if (loop) {
      // The mixer is still looping under a time limit, so lifting the limit is enough and no
      // restart is heard.
      if (v.mixLooping)
        Mix_ExpireChannel(ch, -1);
      else
        v.restartPending = true;
    } else {
      v.restartPending = false;
      if (v.mixLooping) {
        // The mixer loops endlessly and needs a time limit to stop. One buffer is added because it
        // may have started that much late: 1 second left becomes 1011 ms. At least 1 ms is asked
        // for, since zero or less would remove the limit.
        double left = endTime(v) - now + double(kBufferFrames) / kRate;
        Mix_ExpireChannel(ch, std::max(1, int(std::lround(left * 1000))));
      }
    }
  }

  // --- music -------------------------------------------------------------------------------

  void loadMusic(const std::string& path) {
    if (music.stream) Mix_FreeMusic(music.stream);
    music = Music{};
    music.path = path;
    music.tried = true;
    std::string why;
    if (device) {
      music.stream = Mix_LoadMUS(path.c_str());
      if (music.stream) {
        double d = Mix_MusicDuration(music.stream);
        // SDL_mixer can report no duration for a stream it is able to play; libavformat is then
        // asked, and 0 is kept if it does not know either.
        if (d <= 0) d = probeDuration(path, why).value_or(0);
        music.length = d;
        return;
      }
      why = Mix_GetError();
    } else if (auto len = simulatedLength(path, path, why)) {
      music.length = *len;
      return;
    }
    log("audio: cannot load music " + path + ": " + why + "; it plays as silence");
  }
};

AudioSystem::AudioSystem() : impl_(std::make_unique<Impl>()) {}
// Defined here, where Impl is complete, as unique_ptr needs that to destroy it. Impl's own
// destructor closes the device.
AudioSystem::~AudioSystem() = default;

void AudioSystem::init(Mode mode, int voices) { impl_->open(mode, voices); }
void AudioSystem::shutdown() { impl_->close(); }

AudioSystem::Mode AudioSystem::mode() const { return impl_->mode; }
const std::string& AudioSystem::driver() const { return impl_->driver; }
bool AudioSystem::silent() const { return !impl_->device || impl_->driver == "dummy"; }

void AudioSystem::advance(double dt) {
  // The test also drops a NaN step, which would otherwise spoil the clock for good. The sweep runs
  // either way.
  if (dt > 0) impl_->now += dt;
  impl_->sweep();
}

void AudioSystem::setTime(double t) {
  impl_->now = t;
  impl_->sweep();
}

double AudioSystem::time() const { return impl_->now; }

bool AudioSystem::loadClip(const std::string& name, const std::string& path) {
  // A failed clip is found here too, so its file is not tried or logged a second time.
  if (const Impl::Clip* c = impl_->findClip(name)) return c->ok;
  Impl::Clip clip;
  clip.name = name;
  clip.path = path;
  clip.ok = impl_->load(clip);
  // The size before the push is the index the clip is about to take.
  impl_->clipIndex.emplace(name, int(impl_->clips.size()));
  impl_->clips.push_back(std::move(clip));
  return impl_->clips.back().ok;
}

bool AudioSystem::hasClip(const std::string& name) const { return impl_->findClip(name) != nullptr; }

double AudioSystem::clipLength(const std::string& name) const {
  const Impl::Clip* c = impl_->findClip(name);
  return c ? c->length : 0;
}

VoiceId AudioSystem::play(const std::string& clip, float volume, bool loop) {
  return impl_->play(clip, volume, loop);
}

void AudioSystem::stop(VoiceId voice) {
  if (Impl::Voice* v = impl_->find(voice)) impl_->halt(*v, "stop");
}

void AudioSystem::stopAll() {
  // Voices past their end but not yet swept are left alone, so the next sweep reports them as
  // "end" rather than "stop".
  for (Impl::Voice& v : impl_->voices)
    if (impl_->sounding(v)) impl_->halt(v, "stop");
}

void AudioSystem::setVolume(VoiceId voice, float volume) {
  Impl::Voice* v = impl_->find(voice);
  if (!v) return;
  v->volume = clampVolume(volume);
  if (impl_->device) Mix_Volume(impl_->channelOf(*v), mixVolume(v->volume));
}

void AudioSystem::setLoop(VoiceId voice, bool loop) {
  if (Impl::Voice* v = impl_->find(voice)) impl_->setLoop(*v, loop);
}

bool AudioSystem::isPlaying(VoiceId voice) const { return impl_->find(voice) != nullptr; }

double AudioSystem::position(VoiceId voice) const {
  const Impl::Voice* v = impl_->find(voice);
  if (!v) return 0;
  // setTime() can move the clock back before the voice's start; the position then reads 0 instead
  // of a negative time.
  double elapsed = std::max(0.0, impl_->now - v->start);
  double len = impl_->length(*v);
  return v->loop && len > 0 ? std::fmod(elapsed, len) : std::min(elapsed, len);
}

void AudioSystem::playMusic(const std::string& path, bool loop, float volume) {
  Impl& s = *impl_;
  // Music that has already run out is reported as "end" here; without this, stopMusic() would drop
  // it with no notification.
  s.sweep();
  if (s.music.active) stopMusic();
  // The same file again restarts the stream already open; one that failed stays silent unlogged.
  if (!s.music.tried || s.music.path != path) s.loadMusic(path);
  s.music.start = s.now;
  s.music.loop = loop;
  s.music.volume = clampVolume(volume);
  s.music.active = true;
  if (s.device && s.music.stream) {
    Mix_VolumeMusic(mixVolume(s.music.volume));
    Mix_PlayMusic(s.music.stream, loop ? -1 : 0);
  }
  notifyAudio("music", {{"action", "play"}, {"path", path}, {"loop", loop}, {"volume", s.music.volume}});
}

void AudioSystem::setMusicVolume(float volume) {
  // The volume is kept and passed on even when no music plays, but the next playMusic() replaces
  // it with its own.
  impl_->music.volume = clampVolume(volume);
  if (impl_->device) Mix_VolumeMusic(mixVolume(impl_->music.volume));
}

void AudioSystem::stopMusic() {
  Impl& s = *impl_;
  if (!s.music.active) return;
  if (s.device) Mix_HaltMusic();
  // Still gives the right answer after the halt, because musicPlaying() goes by the clock and not
  // by the mixer.
  bool wasPlaying = musicPlaying();
  s.music.active = false;
  if (wasPlaying) notifyAudio("music", {{"action", "stop"}, {"path", s.music.path}});
}

bool AudioSystem::musicPlaying() const {
  const Impl::Music& m = impl_->music;
  return m.active && (m.loop || impl_->now < m.start + m.length);
}

}  // namespace bz
