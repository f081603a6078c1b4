#include "menus/lang_text_changer.h"

#include "menus/language_objects.h"
#include "platform/log.h"
#include "platform/ui.h"

namespace bz {

BZ_REGISTER(LangTextChanger) {
  c.field("msgTxt", &LangTextChanger::msgTxt);
  c.field("fnt", &LangTextChanger::fnt);
  c.field("fntSize", &LangTextChanger::fntSize);
  c.field("arbcAlgmnt", &LangTextChanger::arbcAlgmnt);
  c.field("dwnmiddle", &LangTextChanger::dwnmiddle);
  c.field("downdright", &LangTextChanger::downdright);
  c.field("ch", &LangTextChanger::ch);
}

void LangTextChanger::onEnable() {
  auto* label = obj().get<TextLabel>();
  if (!label) {
    log("LangTextChanger: " + obj().path() + " has no TextLabel; left as it is");
    return;
  }
  auto* shaper = obj().get<ArabicShaper>();
  const bool english = menusLanguage() == 1;
  if (!english) {
    if (ch) return;
    ch = true;
    engTxt = label->text;
    fntEng = label->font;
    fntSizeEng = label->fontSize;
    engAlgmnt = label->alignment;
    if (!fnt.empty()) label->font = fnt;
    if (fntSize != -1) label->fontSize = float(fntSize);
    if (arbcAlgmnt) label->alignment = dwnmiddle ? 7 : downdright ? 8 : 2;
    if (shaper) {
      shaper->setEnabled(true);
      shaper->setText(msgTxt);
      shaper->apply();
    } else {
      // Without a shaper the label still shapes the text itself, on one line.
      label->text = msgTxt;
      label->shaping = true;
    }
    return;
  }
  // The flag, not the kept text, says whether the label switched: an English text may be empty.
  if (!ch) return;
  ch = false;
  if (shaper) shaper->setEnabled(false);
  label->text = engTxt;
  label->font = fntEng;
  label->fontSize = fntSizeEng;
  label->alignment = engAlgmnt;
  label->shaping = true;
}

}  // namespace bz
