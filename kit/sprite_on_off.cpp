/*
 * Flips the visibility of an object's renderer, either from a timed sequence or from a registered
 * click operation. Enabling chooses between them: in click mode no sequence is started.
 */
#include "kit/sprite_on_off.h"

#include "platform/random.h"
#include "platform/sprite.h"
#include "platform/ui.h"

namespace bz {

BZ_REGISTER(SpriteOnOff) {
  c.field("onOffAfterTime", &SpriteOnOff::onOffAfterTime);
  c.field("onOffRandomly", &SpriteOnOff::onOffRandomly);
  c.field("minRange", &SpriteOnOff::minRange);
  c.field("maxRange", &SpriteOnOff::maxRange);
  c.field("OnOffOnClick", &SpriteOnOff::OnOffOnClick);
  c.field("loop", &SpriteOnOff::loop);
  c.op("OnClickSpriteOnOff", &SpriteOnOff::OnClickSpriteOnOff);
}

void SpriteOnOff::onEnable() {
  if (OnOffOnClick) return;
  stopSequences();  // re-enabled without a deactivation: one loop only
  startSequence(blink());
}

Task SpriteOnOff::blink() {
  // The test comes last, so without loop there is still one flip per activation.
  do {
    if (onOffRandomly) onOffAfterTime = rng().value(minRange, maxRange);
    co_await wait(onOffAfterTime);
    // The image is tried only when the object has no sprite renderer.
    if (auto* r = obj().get<SpriteRenderer>())
      r->setEnabled(!r->enabled());
    else if (auto* img = obj().get<UiImage>())
      img->setEnabled(!img->enabled());
  } while (loop);
}

void SpriteOnOff::OnClickSpriteOnOff() {
  if (auto* r = obj().get<SpriteRenderer>()) r->setEnabled(!r->enabled());
}

}  // namespace bz
