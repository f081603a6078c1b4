/*
 * Looks a property interface up by dynamic_cast over the object's behaviours, in list order; the
 * returned pointer is borrowed from the object, which still owns the behaviour.
 */
#include "platform/graphic_props.h"

#include "platform/behaviour.h"

namespace bz {

template <class P>
static P* findProperty(const GameObject& o) {
  for (auto& b : o.behaviours())
    if (auto* p = dynamic_cast<P*>(b.get())) return p;
  return nullptr;
}

ColorProperty* findColorProperty(const GameObject& o) { return findProperty<ColorProperty>(o); }
SpriteProperty* findSpriteProperty(const GameObject& o) { return findProperty<SpriteProperty>(o); }
AnchoredProperty* findAnchoredProperty(const GameObject& o) { return findProperty<AnchoredProperty>(o); }

}  // namespace bz
