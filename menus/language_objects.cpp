/*
 * Picks the language variant of an object or sprite from one stored setting. Each onEnable reads
 * it afresh through menusLanguage, where a missing setting counts as 1, so a changed language
 * shows once an object is activated again.
 */
#include "menus/language_objects.h"

#include "platform/app_services.h"
#include "platform/ui.h"

namespace bz {

BZ_REGISTER(LanguageObjects) {
  c.field("arbic", &LanguageObjects::arbic);
  c.field("eng", &LanguageObjects::eng);
}

BZ_REGISTER(languageChecker) {
  c.field("eng", &languageChecker::eng);
  c.field("arabic", &languageChecker::arabic);
}

BZ_REGISTER(selectionscreenText) {
  c.field("eng", &selectionscreenText::eng);
  c.field("arabic", &selectionscreenText::arabic);
  c.field("urdu", &selectionscreenText::urdu);
}

int menusLanguage() { return settings().getInt("language", 1); }

// The image wins when both components exist, and the renderer then keeps its sprite.
void showSpriteOn(GameObject& o, const Sprite& s) {
  if (auto* img = o.get<UiImage>()) {
    img->setSpriteName(s.name);
    img->SetNativeSize();
  } else if (auto* sr = o.get<SpriteRenderer>()) {
    sr->setSpriteName(s.name);
  }
}

void LanguageObjects::onEnable() {
  const bool english = menusLanguage() == 1;
  if (eng) eng->setActive(english);
  if (arbic) arbic->setActive(!english);
}

void languageChecker::onEnable() {
  // Unlike showSpriteOn, this gives the sprite to both components if both exist; language 3 gets
  // the arabic one.
  const Sprite& s = menusLanguage() == 1 ? eng : arabic;
  if (auto* sr = obj().get<SpriteRenderer>()) sr->setSpriteName(s.name);
  if (auto* img = obj().get<UiImage>()) {
    img->setSpriteName(s.name);
    img->SetNativeSize();
  }
}

void selectionscreenText::onEnable() {
  const int lang = menusLanguage();
  showSpriteOn(obj(), lang == 1 ? eng : lang == 3 ? urdu : arabic);
}

}  // namespace bz
