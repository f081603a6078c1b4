// The start scene's controller: starts analytics, resets the language, reads the scene set from
// remote configuration and opens "loading" (or "2loading") five seconds after the app starts.
#pragma once

#include <string>

#include "platform/registry.h"
#include "platform/scheduler.h"

namespace bz {

class splashnew : public Behaviour {
  BZ_BEHAVIOUR(splashnew, Behaviour)
 public:
  std::string ScenerioNmbr = "1";  // the scene set; read from "Exp_Nmbr" 4 s after the start

  static Ref<splashnew> instance;

  // ScenerioNmbr of the start-scene controller. The value outlives the start scene, which is
  // long unloaded when the games read it.
  static std::string sceneSet();

 protected:
  void awake() override;
  void start() override;

 private:
  Task run();
  static std::string runSet_;
};

}  // namespace bz
