// A scrolling strip of icons: each time its object becomes active, the anchored y of _Icons goes
// to 0 at a steady speed (IconsObj 30, IconsObj1 50 canvas units a second), over and over from
// where it started.
#pragma once

#include "platform/registry.h"
#include "platform/ui.h"

namespace bz {

class IconsObj : public Behaviour {
  BZ_BEHAVIOUR(IconsObj, Behaviour)
 public:
  Ref<RectTransform> _Icons;

 protected:
  void onEnable() override;
  virtual float speed() const { return 30; }
};

class IconsObj1 : public IconsObj {
  BZ_BEHAVIOUR(IconsObj1, Behaviour)
 protected:
  float speed() const override { return 50; }
};

}  // namespace bz
