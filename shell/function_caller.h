// The scene-level receiver of button messages: camera pans between the home view (y = 0) and
// the games view (y = -9.6), scene loads by name, buttons and objects on and off, the store
// page. The scene actions of particular games join this class as further operations.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace bz {

class FunctionCaller : public Behaviour {
  BZ_BEHAVIOUR(FunctionCaller, Behaviour)
 public:
  static constexpr float kGamesViewY = -9.6f;

  ObjRef cameraToMove;  // moved by the pans (the camera)

  static bool isFromGamePlay;  // set by every LoadLevel; consumed by the selection screen

  // Run by LoadLevel before anything else (the train game empties its shared lists here).
  // Register once, from a static initializer.
  static std::vector<std::function<void()>>& onLoadLevel();

  void PlayMove();
  void HomeBack();
  void LoadLevel(const std::string& plainSceneName);
  void BtnOff();
  void BtnOn();
  void ActivateObject(GameObject* o);
  void DeactivateObject(GameObject* o);
  void Rateus();

 private:
  void pan(float y);
};

}  // namespace bz
