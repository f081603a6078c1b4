// Mask reveals driven by contacts with another collider:
//   swipeAway   on contact, `img` shows outside its mask;
//   swipeExist  when a contact ends, `img` is drawn whole (swipeshow) or hidden.
#pragma once

#include "platform/registry.h"
#include "platform/sprite.h"

namespace bz {

class swipeAway : public Behaviour {
  BZ_BEHAVIOUR(swipeAway, Behaviour)
 public:
  Ref<SpriteRenderer> img;

  void onContactBegin(Collider2D& other) override;
};

class swipeExist : public Behaviour {
  BZ_BEHAVIOUR(swipeExist, Behaviour)
 public:
  Ref<SpriteRenderer> img;
  bool swipeshow = false;

  void onContactEnd(Collider2D& other) override;
};

}  // namespace bz
