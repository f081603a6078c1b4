/*
 * Turns a press into the stored language and the release into a scene load. start and onPressed
 * both end in show, so the marks and logo match the setting, which is already written when the
 * release loads "loading".
 */
#include "menus/language_select.h"

#include "menus/language_objects.h"
#include "platform/app_services.h"
#include "shell/scene_flow.h"

namespace bz {

BZ_REGISTER(Languageselect) {
  c.field("langVal", &Languageselect::langVal);
  c.field("english", &Languageselect::english);
  c.field("arabic", &Languageselect::arabic);
  c.field("urduobj", &Languageselect::urduobj);
  c.field("eng", &Languageselect::eng);
  c.field("Arabic", &Languageselect::Arabic);
  c.field("urdu", &Languageselect::urdu);
  c.field("logo", &Languageselect::logo);
}

void Languageselect::start() {
  // Without this a first run would read the missing key as 1.
  if (!settings().hasKey("language")) settings().setInt("language", 2);
  show(menusLanguage());
}

void Languageselect::onPressed() {
  // The button's numbers are one lower than the stored ones: langVal 2 stores 3.
  const int language = langVal == 2 ? 3 : langVal == 1 ? 2 : 1;
  settings().setInt("language", language);
  show(language);
}

void Languageselect::onReleased() {
  // The app is landscape only: there is no orientation to set on these screens.
  loadBySceneSet("loading");
}

void Languageselect::show(int language) {
  // Any number other than 1 or 3 falls to ar, so exactly one of the three is true.
  const bool en = language == 1, ur = language == 3, ar = !en && !ur;
  if (english) english->setActive(en);
  if (arabic) arabic->setActive(ar);
  if (urduobj) urduobj->setActive(ur);
  if (logo) showSpriteOn(*logo, en ? eng : ur ? urdu : Arabic);
}

}  // namespace bz
