/*
 * Starts one endless Yoyo fade by component; a sprite takes precedence over an image, and with
 * neither nothing starts.
 */
#include "kit/arrow_fader.h"

#include "platform/sprite.h"
#include "platform/tween.h"
#include "platform/ui.h"

namespace bz {

BZ_REGISTER(ArrowFader) {}

void ArrowFader::start() {
  if (obj().get<SpriteRenderer>())
    tweens().fade(&obj(), 0.5f, 1).setLoops(-1, LoopType::Yoyo);
  else if (obj().get<UiImage>())
    tweens().fade(&obj(), 0.2f, 1).setLoops(-1, LoopType::Yoyo);
}

}  // namespace bz
