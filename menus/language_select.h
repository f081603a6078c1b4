// A button of the language page (it needs a collider): the press stores its language, marks the
// choice and shows that language's logo; the release opens "loading" so every screen comes back
// in the new language.
#pragma once

#include "platform/registry.h"
#include "platform/sprite.h"

namespace bz {

class Languageselect : public Behaviour {
  BZ_BEHAVIOUR(Languageselect, Behaviour)
 public:
  int langVal = 0;  // 0 English, 1 Arabic, 2 Urdu (anything else: English)
  ObjRef english;   // marks of the chosen language
  ObjRef arabic;
  ObjRef urduobj;
  Sprite eng;  // logos
  Sprite Arabic;
  Sprite urdu;
  ObjRef logo;  // has a UiImage (or a sprite renderer) showing the logo

 protected:
  void start() override;
  void onPressed() override;
  void onReleased() override;

 private:
  void show(int language);
};

}  // namespace bz
