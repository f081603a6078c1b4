// The small language switches, each run whenever its object becomes active and reading the stored
// "language" (1 English, 3 Urdu, anything else Arabic):
//   LanguageObjects      shows the English or the Arabic variant object;
//   languageChecker      puts the English or Arabic sprite on its sprite renderer and/or image;
//   selectionscreenText  puts the English, Arabic or Urdu sprite on its image, else its renderer.
#pragma once

#include "platform/registry.h"
#include "platform/sprite.h"

namespace bz {

class LanguageObjects : public Behaviour {
  BZ_BEHAVIOUR(LanguageObjects, Behaviour)
 public:
  ObjRef arbic;
  ObjRef eng;

 protected:
  void onEnable() override;
};

class languageChecker : public Behaviour {
  BZ_BEHAVIOUR(languageChecker, Behaviour)
 public:
  Sprite eng;
  Sprite arabic;

 protected:
  void onEnable() override;
};

class selectionscreenText : public Behaviour {
  BZ_BEHAVIOUR(selectionscreenText, Behaviour)
 public:
  Sprite eng;
  Sprite arabic;
  Sprite urdu;

 protected:
  void onEnable() override;
};

// The stored language: 1 English, 2 Arabic, 3 Urdu.
int menusLanguage();

// Puts `s` on the UiImage of `o` at its native size, else on its sprite renderer.
void showSpriteOn(GameObject& o, const Sprite& s);

}  // namespace bz
