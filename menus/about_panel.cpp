/*
 * Returns the about panel to its first page at each activation, stores the picked language and
 * counts each request for the store page.
 */
#include "menus/about_panel.h"

#include "platform/app_services.h"
#include "shell/links.h"

namespace bz {

BZ_REGISTER(AboutPanel) {
  c.field("panels", &AboutPanel::panels);
  c.staticField("linksOpened", &AboutPanel::linksOpened);
  c.op("Language", &AboutPanel::Language);
  c.op("RatesUs_Click", &AboutPanel::RatesUs_Click);
}

int AboutPanel::linksOpened = 0;

void AboutPanel::onEnable() {
  for (ObjRef& p : panels)
    if (p) p->setActive(false);
  // Comes after the loop, which has just hidden the first page as well.
  if (!panels.empty() && panels.front()) panels.front()->setActive(true);
}

void AboutPanel::Language(int value) { settings().setInt("language", value); }

void AboutPanel::RatesUs_Click() {
  ++linksOpened;
  openStoreLink();
}

}  // namespace bz
