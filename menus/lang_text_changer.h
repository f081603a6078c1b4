// A text label that shows its Arabic form whenever its object becomes active while the stored
// "language" is not 1 (English), and its authored English form again when it is 1. Needs a
// TextLabel and an ArabicShaper on its own object.
#pragma once

#include <string>

#include "platform/registry.h"

namespace bz {

class LangTextChanger : public Behaviour {
  BZ_BEHAVIOUR(LangTextChanger, Behaviour)
 public:
  std::string msgTxt;       // the Arabic text, as typed (first letter first)
  std::string fnt;          // font for Arabic ("arabic", "arabic-bold")
  int fntSize = -1;         // -1 keeps the English size
  bool arbcAlgmnt = false;  // Arabic sets its own alignment
  bool dwnmiddle = false;   // ... lower centre
  bool downdright = false;  // ... lower right (when dwnmiddle is off); else upper right

  bool ch = false;  // showing Arabic

 protected:
  void onEnable() override;

 private:
  std::string engTxt;
  std::string fntEng;
  float fntSizeEng = 0;
  int engAlgmnt = 0;
};

}  // namespace bz
