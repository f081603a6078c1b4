/*
 * Polls the box collider in update and turns a press into an optional sound, a short scale change
 * and one message to a target object. The press effect and the message sending are free functions,
 * so another button behaviour can call them with its own settings. The effect needs the calling
 * button to register an operation named "ScaleBack", because the delayed restore refers to it by
 * that string.
 */
#include "shell/button_clicked.h"

#include "platform/log.h"
#include "platform/physics.h"
#include "shell/sound_manager.h"
#include "shell/utility.h"

namespace bz {

BZ_REGISTER(ButtonClicked) {
  c.field("TragetObject", &ButtonClicked::TragetObject);
  c.field("SendMessageToTraget", &ButtonClicked::SendMessageToTraget);
  c.field("IntParameter", &ButtonClicked::IntParameter);
  c.field("StringParameter", &ButtonClicked::StringParameter);
  c.field("GameParameter", &ButtonClicked::GameParameter);
  c.field("IndicatorOff", &ButtonClicked::IndicatorOff);
  c.field("scale", &ButtonClicked::scale);
  c.field("scaleintVal", &ButtonClicked::scaleintVal);
  c.field("sound", &ButtonClicked::sound);
  c.field("isplaySound", &ButtonClicked::isplaySound);
  c.op("ScaleBack", &ButtonClicked::ScaleBack);
}

void ButtonClicked::awake() {
  if (!obj().get<BoxCollider2D>())
    log("ButtonClicked on " + obj().path() + ": no BoxCollider2D, it cannot be pressed");
}

void ButtonClicked::update() {
  // Without a collider the button ignores presses silently here, since awake has already logged
  // it.
  auto* box = obj().get<BoxCollider2D>();
  if (!box || !Utility::pressTest(box)) return;
  if (isplaySound) SoundManager::play(sound);
  showButtonPress(*this, scale, scaleintVal, IndicatorOff.get());
  sendButtonMessage(TragetObject.get(), SendMessageToTraget, IntParameter, GameParameter.get(),
                    StringParameter);
}

void showButtonPress(Behaviour& button, Vec3 pressScale, Vec3& savedScale, GameObject* indicator) {
  // A second tap within the 0.1 s keeps the scale saved by the first: saving the press scale
  // would leave the button shrunk for good.
  if (!button.isInvoking("ScaleBack")) savedScale = button.obj().localScale();
  // Restarts the wait: a second tap 0.06 s after the first moves the restore from 0.10 s to 0.16
  // s.
  button.cancelInvoke("ScaleBack");
  button.invoke("ScaleBack", 0.1);
  button.obj().setLocalScale(pressScale);
  if (indicator) indicator->setActive(false);
}

void sendButtonMessage(GameObject* target, const std::string& op, int intArg, GameObject* objArg,
                       const std::string& strArg) {
  if (!target) return;
  // The first match wins and the rest are dropped: with intArg 0 and objArg set, the target gets 0
  // and not the object.
  if (intArg != -1)
    Behaviour::sendMessage(target, op, intArg);
  else if (objArg)
    Behaviour::sendMessage(target, op, objArg);
  else if (strArg != "None")
    Behaviour::sendMessage(target, op, strArg);
  else
    Behaviour::sendMessage(target, op);
}

void ButtonClicked::ScaleBack() { obj().setLocalScale(scaleintVal); }

}  // namespace bz
