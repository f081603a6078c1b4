// The music button: a press turns the background music off (it plays on silently) or on again
// (from its beginning, at full volume), and shows the matching picture. Music is on each time
// its scene opens.
#pragma once

#include "platform/audio_source.h"
#include "platform/registry.h"
#include "platform/sprite.h"

namespace bz {

class soundBtn : public Behaviour {
  BZ_BEHAVIOUR(soundBtn, Behaviour)
 public:
  Ref<AudioSource> bgSound;  // the background music
  Sprite offBtn;             // shown while the music is off
  Sprite onbtn;              // shown while it is on

  void onPressed() override;

 protected:
  void start() override;

 private:
  int statussound = 0;  // 0 music on, 1 music off
};

}  // namespace bz
