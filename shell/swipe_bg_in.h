// Loads the games scene ("Mini Games" / "2Mini Games") in the background each time its object
// becomes active, and lets it in as soon as the load is nearly done. The flag `isplayedAnim`
// tells CheckPlayAnim in that scene to play its entry animation once.
#pragma once

#include <memory>

#include "platform/registry.h"
#include "platform/scene.h"
#include "platform/scheduler.h"

namespace bz {

class SwipeBgIn : public Behaviour {
  BZ_BEHAVIOUR(SwipeBgIn, Behaviour)
 public:
  static bool isplayedAnim;
  std::shared_ptr<AsyncLoad> asyncOperation;

 protected:
  void onEnable() override;

 private:
  Task run();
};

}  // namespace bz
