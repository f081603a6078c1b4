#include "platform/audio_service.h"

#include <filesystem>
#include <mutex>
#include <set>

#include "platform/audio_source.h"
#include "platform/log.h"

namespace bz {
namespace {

namespace fs = std::filesystem;

// Scenes may be built on a worker thread, where there is no current engine: clip checks there
// use the content directory of the last audio service made.
std::mutex g_mutex;
std::string g_contentDir;
// Missing clip files a scene file has already reported with its line; the service then stays
// quiet about them, so one missing file makes one log line.
std::set<std::string> g_reported;

std::string contentDirForChecks() {
  if (Engine* e = Engine::current()) return e->contentDir();
  std::lock_guard lock(g_mutex);
  return g_contentDir;
}

std::string expectedFile(const std::string& contentDir, const AudioClip& clip) {
  return contentDir + "/" + clip.name + ".ogg";
}

void noteReported(const std::string& file) {
  std::lock_guard lock(g_mutex);
  g_reported.insert(file);
}

bool takeReported(const std::string& file) {
  std::lock_guard lock(g_mutex);
  return g_reported.erase(file) > 0;
}

bool isFile(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

}  // namespace

AudioClip::AudioClip(std::string clipName) : name(std::move(clipName)) {
  for (const char* ext : {".ogg", ".wav"})
    if (name.size() > 4 && name.ends_with(ext)) name.resize(name.size() - 4);
}

std::string clipFile(const std::string& contentDir, const AudioClip& clip) {
  if (clip.empty()) return "";
  std::string base = contentDir + "/" + clip.name;
  for (const char* ext : {".ogg", ".wav", ""})
    if (isFile(base + ext)) return base + ext;
  return "";
}

void Codec<AudioClip>::fromJson(const json& j, AudioClip& v, LoadContext& c) {
  if (j.is_null()) {
    v = {};
    return;
  }
  if (!j.is_string()) c.fail("expected a clip name such as \"sounds/horn\", got " + jsonTypeName(j));
  v = AudioClip(j.get<std::string>());
  if (v.empty()) return;
  std::string dir = contentDirForChecks();
  if (dir.empty() || !clipFile(dir, v).empty()) return;
  std::string file = expectedFile(dir, v);
  c.warn("no sound file " + file + "; the clip plays as silence");
  noteReported(file);
}

// --- service ---------------------------------------------------------------------------

AudioService::AudioService(Engine& engine) : engine_(engine) {
  {
    std::lock_guard lock(g_mutex);
    g_contentDir = engine.contentDir();
  }
  audio_.init(engine.config().headless ? AudioSystem::Mode::Simulated : AudioSystem::Mode::Device);
  audio_.setTime(engine.time());
  engine.onPhase(Phase::Audio, [this] { endOfFrame(); });
  engine.onBehaviourAdded([this](Behaviour* b) {
    if (b->isA(AudioSource::staticClass())) preload(static_cast<AudioSource*>(b)->clip);
  });
  // Sources that joined before anyone asked for the service.
  for (GameObject* root : engine.roots()) preloadTree(*root);
}

AudioService::~AudioService() {
  audio_.shutdown();
  std::lock_guard lock(g_mutex);
  if (g_contentDir == engine_.contentDir()) g_contentDir.clear();
}

void AudioService::preloadTree(GameObject& root) {
  std::vector<AudioSource*> sources;
  root.getAllInChildren(sources, true);
  for (AudioSource* s : sources) preload(s->clip);
}

bool AudioService::preload(const AudioClip& clip) {
  if (clip.empty()) return false;
  auto it = clips_.find(clip.name);
  if (it != clips_.end()) {
    // Another build of the same scene reported it again; that note has nothing left to silence.
    if (!it->second) takeReported(expectedFile(engine_.contentDir(), clip));
    return it->second;
  }
  std::string file = clipFile(engine_.contentDir(), clip);
  bool ok = false;
  if (file.empty()) {
    std::string expected = expectedFile(engine_.contentDir(), clip);
    if (!takeReported(expected))
      log("audio: no sound file " + expected + "; clip '" + clip.name + "' plays as silence");
  } else {
    ok = audio_.loadClip(clip.name, file);  // logs a file it cannot read
  }
  clips_.emplace(clip.name, ok);
  return ok;
}

void AudioService::preload(const std::vector<AudioClip>& clips) {
  for (const AudioClip& c : clips) preload(c);
}

double AudioService::length(const AudioClip& clip) {
  return preload(clip) ? audio_.clipLength(clip.name) : 0;
}

VoiceId AudioService::play(const AudioClip& clip, float volume, bool loop) {
  if (clip.empty()) return {};
  preload(clip);
  // A file that is there but unreadable is known to the layer and plays as a silent voice.
  if (!audio_.hasClip(clip.name)) return {};
  syncClock();
  return audio_.play(clip.name, volume, loop);
}

void AudioService::stop(VoiceId voice) { audio_.stop(voice); }
void AudioService::setVolume(VoiceId voice, float volume) { audio_.setVolume(voice, volume); }
void AudioService::setLoop(VoiceId voice, bool loop) { audio_.setLoop(voice, loop); }

bool AudioService::isPlaying(VoiceId voice) {
  syncClock();
  return audio_.isPlaying(voice);
}

double AudioService::position(VoiceId voice) {
  syncClock();
  return audio_.position(voice);
}

void AudioService::watch(AudioSource& source) { watched_.emplace_back(&source); }

// Within a frame the engine's time stands still; the layer follows it the first time it is
// asked, so a sound started in update() begins at this frame's time, not the last one's.
void AudioService::syncClock() {
  if (engine_.time() > audio_.time()) audio_.setTime(engine_.time());
}

void AudioService::endOfFrame() {
  syncClock();
  std::erase_if(watched_, [this](const Ref<AudioSource>& r) {
    AudioSource* s = r.get();
    if (!s) return true;
    if (s->refresh(*this)) return false;
    s->watched_ = false;
    return true;
  });
}

}  // namespace bz
