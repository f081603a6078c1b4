/*
 * Changes a sprite's mask interaction, or hides the sprite, when a contact begins or ends; which
 * collider touched makes no difference.
 */
#include "kit/swipe_reveal.h"

namespace bz {

BZ_REGISTER(swipeAway) { c.field("img", &swipeAway::img); }

BZ_REGISTER(swipeExist) {
  c.field("img", &swipeExist::img);
  c.field("swipeshow", &swipeExist::swipeshow);
}

void swipeAway::onContactBegin(Collider2D&) {
  if (img) img->maskInteraction = MaskInteraction::VisibleOutsideMask;
}

void swipeExist::onContactEnd(Collider2D&) {
  if (!img) return;
  if (swipeshow)
    img->maskInteraction = MaskInteraction::None;
  else
    img->setEnabled(false);
}

}  // namespace bz
