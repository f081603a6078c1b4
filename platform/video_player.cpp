/*
 * Plays a clip by working out its position from the engine's clock instead of advancing a counter.
 * awake() opens the file and fixes length_, on which the rest depends: while it is 0, play() does
 * nothing and currentFrame() gives nullptr. During play the position is the time since startedAt_;
 * otherwise it is pausedAt_. The sound track runs beside it as a separate voice.
 */
#include "platform/video_player.h"

#include <cmath>
#include <filesystem>

#include "platform/audio_service.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/sprite.h"
#include "platform/ui.h"

namespace bz {
namespace fs = std::filesystem;

BZ_REGISTER(VideoPlayer) {
  c.field("clip", &VideoPlayer::clip);
  c.field("playOnAwake", &VideoPlayer::playOnAwake);
  c.field("isLooping", &VideoPlayer::isLooping);
  c.field("audioClip", &VideoPlayer::audioClip);
  c.op("Play", &VideoPlayer::Play);
  c.op("Pause", &VideoPlayer::Pause);
  c.op("Stop", &VideoPlayer::Stop);
}

// A clip "../intro.webm" in scene file "scenes/a/main.json" gives "scenes/intro.webm".
std::string VideoPlayer::resolvedPath() const {
  if (clip.empty()) return {};
  if (clip[0] == '/') return clip;
  if (clip.rfind("./", 0) == 0 || clip.rfind("../", 0) == 0) {
    if (Scene* s = obj().scene(); s && !s->file().empty())
      return (fs::path(s->file()).parent_path() / clip).lexically_normal().string();
    return clip;
  }
  Engine* e = Engine::current();
  return e ? e->contentPath("video/" + clip) : "video/" + clip;
}

void VideoPlayer::awake() {
  const std::string path = resolvedPath();
  // Passing an error code keeps exists() from throwing; a path that cannot be checked is reported
  // as missing.
  std::error_code ec;
  if (clip.empty()) {
    log("VideoPlayer on " + obj().path() + ": no clip set; it has length 0");
  } else if (!fs::exists(path, ec)) {
    log("VideoPlayer on " + obj().path() + ": no video file " + path + "; it has length 0");
  } else {
    clip_ = std::make_unique<VideoClip>();
    if (clip_->open(path)) {  // a broken file logs its own line, naming it
      length_ = clip_->length();
    } else {
      clip_.reset();
    }
  }
  if (auto* sr = obj().get<SpriteRenderer>()) sr->setShowsVideo(true);
  if (auto* img = obj().get<UiImage>()) img->setShowsVideo(true);
  if (!audioClip.empty())
    if (Engine* e = Engine::current()) e->service<AudioService>().preload(audioClip);
  // Comes last because play() refuses to start until length_ is known.
  if (playOnAwake) play();
}

static void silence(VoiceId& voice) {
  if (!voice) return;
  if (Engine* e = Engine::current())
    if (auto* audio = e->findService<AudioService>()) audio->stop(voice);
  voice = {};
}

void VideoPlayer::onDestroy() {
  silence(voice_);
  clip_.reset();
}

double VideoPlayer::length() const { return length_; }

static double now() {
  Engine* e = Engine::current();
  return e ? e->time() : 0;
}

// For an 8 s clip started 20 s ago, looping gives 4 and a single play stays at 8.
double VideoPlayer::time() const {
  if (!playing_) return pausedAt_;
  const double t = now() - startedAt_;
  if (isLooping && length_ > 0) return std::fmod(t, length_);
  return std::min(t, length_);
}

// playing_ stays true after a single play runs out, so the end has to be judged from the clock.
bool VideoPlayer::isPlaying() const {
  if (!playing_ || length_ <= 0) return false;
  return isLooping || now() - startedAt_ < length_;
}

void VideoPlayer::play() {
  if (length_ <= 0 || isPlaying()) return;
  double from = time();
  if (from >= length_) from = 0;
  // Resuming at 3 s when the clock reads 50 sets 47, so time() continues from 3.
  startedAt_ = now() - from;
  playing_ = true;
  Engine* e = Engine::current();
  if (from == 0 && !audioClip.empty() && e) {
    // After a play that ran to its end, voice_ may still hold the earlier track.
    silence(voice_);
    voice_ = e->service<AudioService>().play(audioClip, 1, isLooping);
    if (voice_) emitEvent("audio", {{"object", obj().path()}, {"clip", audioClip.name}});
  }
}

void VideoPlayer::pause() {
  // Must be read before playing_ is cleared, or time() would return the old pausedAt_. Pausing
  // twice leaves the position unchanged.
  pausedAt_ = time();
  playing_ = false;
  silence(voice_);
}

void VideoPlayer::stop() {
  playing_ = false;
  pausedAt_ = 0;
  silence(voice_);
}

const VideoFrame* VideoPlayer::currentFrame() {
  if (!clip_ || !clip_->isOpen() || length_ <= 0) return nullptr;
  return clip_->frameAt(time());
}

}  // namespace bz
