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
  auto* box = obj().get<BoxCollider2D>();
  if (!box || !Utility::pressTest(box)) return;
  if (isplaySound) SoundManager::play(sound);
  // A second tap within the 0.1 s keeps the scale saved by the first: saving the press scale
  // would leave the button shrunk for good.
  if (!isInvoking("ScaleBack")) scaleintVal = obj().localScale();
  cancelInvoke("ScaleBack");
  invoke("ScaleBack", 0.1);
  obj().setLocalScale(scale);
  if (IndicatorOff) IndicatorOff->setActive(false);
  GameObject* target = TragetObject.get();
  if (!target) return;
  if (IntParameter != -1)
    sendMessage(target, SendMessageToTraget, IntParameter);
  else if (GameParameter)
    sendMessage(target, SendMessageToTraget, GameParameter.get());
  else if (StringParameter != "None")
    sendMessage(target, SendMessageToTraget, StringParameter);
  else
    sendMessage(target, SendMessageToTraget);
}

void ButtonClicked::ScaleBack() { obj().setLocalScale(scaleintVal); }

}  // namespace bz
