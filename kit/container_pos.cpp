/*
 * Tweens the anchored y on each activation; x keeps its current value.
 */
#include "kit/container_pos.h"

#include "platform/tween.h"

namespace bz {

BZ_REGISTER(ContainerPos) { c.field("ContPosY", &ContainerPos::ContPosY); }

void ContainerPos::onEnable() {
  if (!ContPosY) return;
  tweens().anchorPos(ContPosY->gameObject(), {ContPosY->anchoredPos.x, -265}, 0.2f);
}

}  // namespace bz
