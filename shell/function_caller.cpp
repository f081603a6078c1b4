/*
 * Carries out scene-level actions that buttons request by operation name. Both camera pans share
 * one helper, which plays the move sound and starts a tween. A scene load runs the registered
 * hooks, then asks for the change, and records a success in a static flag that outlives the scene.
 */
#include "shell/function_caller.h"

#include "platform/log.h"
#include "platform/tween.h"
#include "shell/button_clicked.h"
#include "shell/links.h"
#include "shell/scene_flow.h"
#include "shell/sound_manager.h"

namespace bz {

bool FunctionCaller::isFromGamePlay = false;

BZ_REGISTER(FunctionCaller) {
  c.field("cameraToMove", &FunctionCaller::cameraToMove);
  c.staticField("isFromGamePlay", &FunctionCaller::isFromGamePlay);
  c.op("PlayMove", &FunctionCaller::PlayMove);
  c.op("HomeBack", &FunctionCaller::HomeBack);
  c.op("LoadLevel", &FunctionCaller::LoadLevel);
  c.op("BtnOff", &FunctionCaller::BtnOff);
  c.op("BtnOn", &FunctionCaller::BtnOn);
  c.op("ActivateObject", &FunctionCaller::ActivateObject);
  c.op("DeactivateObject", &FunctionCaller::DeactivateObject);
  c.op("Rateus", &FunctionCaller::Rateus);
}

std::vector<std::function<void()>>& FunctionCaller::onLoadLevel() {
  // Built on the first call, so static initializers in other source files can register hooks in
  // whatever order they run.
  static std::vector<std::function<void()>> hooks;
  return hooks;
}

void FunctionCaller::pan(float y) {
  SoundManager::play(SoundName::move);
  if (!cameraToMove) {
    log("FunctionCaller on " + obj().path() + ": no cameraToMove to pan");
    return;
  }
  // The value is a target and not a distance, so pressing the same button twice still ends at the
  // same place.
  tweens().moveY(cameraToMove.get(), y, 1).setEase(Ease::linear);
}

void FunctionCaller::PlayMove() { pan(kGamesViewY); }

void FunctionCaller::HomeBack() { pan(0); }

void FunctionCaller::LoadLevel(const std::string& plainSceneName) {
  // The hooks run even when the scene change then fails. A hook must not register another one, as
  // growing the vector would invalidate this loop.
  for (auto& hook : onLoadLevel()) hook();
  // A game that is not there leaves the child where they are; the selection screen must not
  // later act as if they came back from it.
  if (changeSceneWithAnalytics(plainSceneName)) isFromGamePlay = true;
}

void FunctionCaller::BtnOff() {
  // Acts on the button of this behaviour's own object and does nothing if there is none.
  if (auto* b = obj().get<ButtonClicked>()) b->setEnabled(false);
}

void FunctionCaller::BtnOn() {
  if (auto* b = obj().get<ButtonClicked>()) b->setEnabled(true);
}

void FunctionCaller::ActivateObject(GameObject* o) {
  if (o) o->setActive(true);
}

void FunctionCaller::DeactivateObject(GameObject* o) {
  if (o) o->setActive(false);
}

void FunctionCaller::Rateus() { openStoreLink(); }

}  // namespace bz
