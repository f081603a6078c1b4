// A main-menu figure that plays an animation when tapped. Scene data drives it: its
// ButtonClicked sends PlayAnim, the states' animation events send AnimEnd / AnimEndBoy and the
// particle operations. The button is off while the figure plays, so a tap cannot restart it.
#pragma once

#include <string>
#include <vector>

#include "platform/registry.h"

namespace bz {

class mainmenuAnimController : public Behaviour {
  BZ_BEHAVIOUR(mainmenuAnimController, Behaviour)
 public:
  std::string AnimName;         // state to play
  ObjRef obj;                   // activated by PaticlesShow
  std::vector<ObjRef> partObj;  // particle effects; Partciles activates one at random

  void PlayAnim();
  void AnimEnd();
  void AnimEndBoy();
  void PaticlesShow();
  void Partciles();
};

}  // namespace bz
