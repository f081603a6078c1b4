// The intro ("loading"): while the intro video plays, the selection screen loads in the
// background. Once the load is nearly done and the video has ended, the main-menu picture is
// shown, and 2.5 s later the selection screen takes over.
#pragma once

#include <memory>

#include "platform/registry.h"
#include "platform/scene.h"
#include "platform/scheduler.h"
#include "platform/video_player.h"

namespace bz {

class splash : public Behaviour {
  BZ_BEHAVIOUR(splash, Behaviour)
 public:
  Ref<VideoPlayer> videoPlayer;  // plays the intro by its own settings
  ObjRef mainmenu;               // shown after the video (inactive at start)
  double totalVideoTime = 0;     // seconds: the length of the video's clip
  std::shared_ptr<AsyncLoad> asyncOperation;

 protected:
  void awake() override;

 private:
  Task run();
};

}  // namespace bz
