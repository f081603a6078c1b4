/*
 * Puts the next sprite name on an object's renderer, or on its image if it has none, in a timed
 * sequence started on enabling. Click mode and an empty list both return before any sequence
 * starts.
 */
#include "kit/toggle_sprites.h"

#include "platform/log.h"
#include "platform/random.h"
#include "platform/ui.h"

namespace bz {

BZ_REGISTER(ToggleSprites) {
  c.field("toggleAfterTime", &ToggleSprites::toggleAfterTime);
  c.field("spritesToToggle", &ToggleSprites::spritesToToggle);
  c.field("onOffRandomly", &ToggleSprites::onOffRandomly);
  c.field("minRange", &ToggleSprites::minRange);
  c.field("maxRange", &ToggleSprites::maxRange);
  c.field("OnOffOnClick", &ToggleSprites::OnOffOnClick);
  c.op("OnClickSpriteOnOff", &ToggleSprites::OnClickSpriteOnOff);
}

void ToggleSprites::onEnable() {
  // The first wait is drawn here because cycle draws a new one only after it has waited.
  if (onOffRandomly) toggleAfterTime = rng().value(minRange, maxRange);
  if (OnOffOnClick) return;
  if (spritesToToggle.empty()) {
    log(obj().path() + ": ToggleSprites has no spritesToToggle; nothing to cycle");
    return;
  }
  stopSequences();  // re-enabled without a deactivation: one cycle only
  startSequence(cycle());
}

Task ToggleSprites::cycle() {
  // The index keeps growing and the remainder wraps it: with 3 sprites, index 4 shows sprite 1.
  // Testing for an empty list on each pass also keeps the remainder from dividing by zero.
  for (size_t index = 0; !spritesToToggle.empty(); ++index) {
    const std::string name = spritesToToggle[index % spritesToToggle.size()].name;
    if (auto* r = obj().get<SpriteRenderer>())
      r->setSpriteName(name);
    else if (auto* img = obj().get<UiImage>())
      img->setSpriteName(name);
    co_await wait(toggleAfterTime);
    if (onOffRandomly) toggleAfterTime = rng().value(minRange, maxRange);
  }
}

void ToggleSprites::OnClickSpriteOnOff() {
  if (auto* r = obj().get<SpriteRenderer>()) r->setEnabled(!r->enabled());
}

}  // namespace bz
