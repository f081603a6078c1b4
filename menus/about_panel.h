// The about panel of the grown-ups' corner: its pages, the stored language and the store link.
#pragma once

#include <vector>

#include "platform/registry.h"

namespace bz {

class AboutPanel : public Behaviour {
  BZ_BEHAVIOUR(AboutPanel, Behaviour)
 public:
  std::vector<ObjRef> panels;  // pages; the first shows at every opening
  static int linksOpened;      // in this run (the monkey runs read it)

  // Stores the language; shown texts follow at their next activation.
  void Language(int value);
  // Opens the app's store page (the setting "store_link"; https only).
  void RatesUs_Click();

 protected:
  void onEnable() override;
};

}  // namespace bz
