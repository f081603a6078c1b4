// A panel of the selection screen that pops in each time its object becomes active: the panel
// flies in, the dimming layer behind it fades up, and its buttons grow one after another.
// CrossClick flies it out and leaves it in the pose it flies in from next time.
#pragma once

#include <vector>

#include "platform/registry.h"
#include "platform/scheduler.h"
#include "platform/ui.h"

namespace bz {

class SelectionScene : public Behaviour {
  BZ_BEHAVIOUR(SelectionScene, Behaviour)
 public:
  Ref<UiImage> NotClickPanel;     // dimming layer behind the panel
  Ref<RectTransform> _Panel;      // the panel that flies in and out
  std::vector<ObjRef> AllUiBtns;  // the panel's buttons, grown in this order

  void CrossClick();

 protected:
  void onEnable() override;

 private:
  Task growButtons();
  Task close();
};

}  // namespace bz
