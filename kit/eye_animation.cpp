/*
 * Keeps one endless blink sequence running per activation, switching the renderer's sprite by
 * name.
 */
#include "kit/eye_animation.h"

#include "platform/random.h"

namespace bz {

BZ_REGISTER(EyeAnimation) {
  c.field("spritesToToggle", &EyeAnimation::spritesToToggle);
  c.field("intialSprite", &EyeAnimation::intialSprite);
  c.field("minRange", &EyeAnimation::minRange);
  c.field("maxRange", &EyeAnimation::maxRange);
  c.field("closeEye", &EyeAnimation::closeEye);
}

void EyeAnimation::onEnable() {
  auto* r = obj().get<SpriteRenderer>();
  intialSprite = r ? r->sprite : Sprite();
  stopSequences();  // re-enabled without a deactivation: one loop only
  startSequence(blink());
}

Task EyeAnimation::blink() {
  for (;;) {
    // Looked up at each change, so an object without a renderer just idles through the loop.
    if (auto* r = obj().get<SpriteRenderer>()) r->setSpriteName(spritesToToggle.name);
    co_await wait(closeEye);
    if (auto* r = obj().get<SpriteRenderer>()) r->setSpriteName(intialSprite.name);
    // Drawn anew each round; with the defaults a round lasts between 0.7 and 1.2 s.
    co_await wait(rng().value(minRange, maxRange));
  }
}

}  // namespace bz
