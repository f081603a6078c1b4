#include "shell/audio_ref.h"

namespace bz {

Ref<AudioRef> AudioRef::instance;

BZ_REGISTER(AudioRef) {
  c.field("src1", &AudioRef::src1);
  c.field("src2", &AudioRef::src2);
  c.field("src3", &AudioRef::src3);
  c.field("src4", &AudioRef::src4);
  c.field("src5", &AudioRef::src5);
  c.field("defaultsrc", &AudioRef::defaultsrc);
  c.field("srcloop", &AudioRef::srcloop);
  c.staticField("instance", &AudioRef::instance);
}

void AudioRef::awake() {
  instance = this;
  // The service reports its own "sound" events; a second "audio" event per effect would be noise.
  for (Ref<AudioSource>* s : {&src1, &src2, &src3, &src4, &src5, &defaultsrc, &srcloop})
    if (*s) (*s)->reportEvents = false;
}

}  // namespace bz
