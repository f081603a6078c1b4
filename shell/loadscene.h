// A menu button that loads a scene on release (after a press on it), shrinking a little while
// held. With ispianoScene it loads the scene named like its own object. Also keeps
// `levelloaded`, the selection page to show when a selection screen opens.
#pragma once

#include <string>

#include "platform/registry.h"

namespace bz {

class Loadscene : public Behaviour {
  BZ_BEHAVIOUR(Loadscene, Behaviour)
 public:
  std::string scenename;      // plain scene name
  bool isselection = false;   // no press scale
  bool ispianoScene = false;  // load the scene named like this object

  static int levelloaded;  // selection page to show; 0 at launch

  void onPressed() override;
  void onReleased() override;

  void Clicked();                  // the scene change, without the press scale
  void Clicked2(GameObject* tpl);  // creates the template named like `tpl`, hides the grandparent
  void BAckTo(int page);           // levelloaded = page
};

}  // namespace bz
