// VideoPlayer: plays a clip of content/video/ on the SpriteRenderer or UiImage of its own object.
//
// Playback time runs on the engine's clock (simulated seconds in headless runs, the same fixed-step
// clock in the window), so "wait for the video to end" reads the same everywhere. Frames are decoded
// only when the target is drawn (video.h), so headless runs that take no screenshot decode nothing.
// A missing or unreadable clip logs one line naming the file and the object; the player then has
// length 0, never plays, and its target shows its own sprite: the scene goes on.
#pragma once

#include <memory>
#include <string>

#include "platform/audio_service.h"
#include "platform/registry.h"
#include "platform/video.h"

namespace bz {

class VideoPlayer : public Behaviour {
  BZ_BEHAVIOUR(VideoPlayer, Behaviour)
 public:
  // File name under content/video/ ("intro.webm"); an absolute path, or one starting with "./" or
  // "../" (relative to the scene file's folder), is taken as it is.
  std::string clip;
  bool playOnAwake = true;  // starts when it awakes (its scene opening, or its object first active)
  bool isLooping = false;   // restarts at the end instead of stopping there
  // Sound track, played through the audio service from the start of each play (a clip name such as
  // "video/intro"); a pause or stop silences it, and a resumed play goes on without it.
  AudioClip audioClip;

  double length() const;  // seconds; 0 for a missing or broken clip
  double time() const;    // playback position in seconds
  bool isPlaying() const;

  void play();
  void pause();
  void stop();  // back to the start
  void Play() { play(); }
  void Pause() { pause(); }
  void Stop() { stop(); }

  // The frame to show now (decoded on demand); nullptr when there is none.
  const VideoFrame* currentFrame();

 protected:
  void awake() override;
  void onDestroy() override;

 private:
  std::string resolvedPath() const;
  std::unique_ptr<VideoClip> clip_;
  double length_ = 0;
  bool playing_ = false;
  double startedAt_ = 0;  // engine time at which position 0 would have been
  double pausedAt_ = 0;   // position while not playing
  VoiceId voice_;
};

}  // namespace bz
