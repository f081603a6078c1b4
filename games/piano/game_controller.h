// A button that remembers a choice across the load of the dance scene (`temp`, the name of its
// object) and opens that scene; on its first frame it shows the object chosen before. Also the
// owner of the statics the selection buttons share.
#pragma once

#include <string>

#include "platform/registry.h"

namespace bz {

class GameController : public Behaviour {
  BZ_BEHAVIOUR(GameController, Behaviour)
 public:
  ObjRef defaultObj;  // its name is the first choice of a run
  ObjRef myObj;       // what this button stands for

  static std::string temp;          // name of the chosen object, for the whole run
  static ObjRef tempholder;         // object shown by the PianoController buttons
  static ObjRef tempsleepSceneObj;  // PianoController button carrying the lullaby mark

  void onPressed() override;

 protected:
  void start() override;
};

}  // namespace bz
