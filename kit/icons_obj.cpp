/*
 * Starts an endless scroll whose rate comes from a virtual method, so the second class changes
 * only that number.
 */
#include "kit/icons_obj.h"

#include "platform/tween.h"

namespace bz {

BZ_REGISTER(IconsObj) { c.field("_Icons", &IconsObj::_Icons); }
BZ_REGISTER(IconsObj1) { c.template field<Ref<RectTransform>>("_Icons", &IconsObj1::_Icons); }

void IconsObj::onEnable() {
  if (!_Icons) return;
  // Speed-based: from y = -300 at 30, one pass takes 10 s.
  tweens()
      .anchorPos(_Icons->gameObject(), {_Icons->anchoredPos.x, 0}, speed())
      .setSpeedBased()
      .setEase(Ease::linear)
      .setLoops(-1, LoopType::Restart);
}

}  // namespace bz
