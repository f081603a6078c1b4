/*
 * Polls the touches and, for a press on the object's box or circle collider, shows the press on
 * the button and sends the configured message with its int and string to the target object.
 */
#include "games/piano/button_clicked_paino.h"

#include "platform/log.h"
#include "platform/physics.h"
#include "shell/button_clicked.h"
#include "shell/utility.h"

namespace bz {

BZ_REGISTER(ButtonClicked_paino) {
  c.field("TragetObject", &ButtonClicked_paino::TragetObject);
  c.field("SendMessageToTraget", &ButtonClicked_paino::SendMessageToTraget);
  c.field("IntParameter", &ButtonClicked_paino::IntParameter);
  c.field("StringParameter", &ButtonClicked_paino::StringParameter);
  c.field("IndicatorOff", &ButtonClicked_paino::IndicatorOff);
  c.field("scale", &ButtonClicked_paino::scale);
  c.field("scaleintVal", &ButtonClicked_paino::scaleintVal);
  c.op("ScaleBack", &ButtonClicked_paino::ScaleBack);
}

void ButtonClicked_paino::awake() {
  // Either collider is enough. With neither, both tests in update() are skipped on every frame and
  // the button does nothing, hence the log line.
  if (!obj().get<BoxCollider2D>() && !obj().get<CircleCollider2D>())
    log("ButtonClicked_paino on " + obj().path() +
        ": no BoxCollider2D or CircleCollider2D, it cannot be pressed");
}

void ButtonClicked_paino::update() {
  if (Input::get().touchCount() == 0) return;
  if (auto* box = obj().get<BoxCollider2D>(); box && Utility::pressTest(box)) press();
  if (auto* circle = obj().get<CircleCollider2D>(); circle && Utility::pressTest(circle)) press();
}

void ButtonClicked_paino::press() {
  showButtonPress(*this, scale, scaleintVal, IndicatorOff.get());
  sendButtonMessage(TragetObject.get(), SendMessageToTraget, IntParameter, nullptr, StringParameter);
}

// Restores the member that press() also hands to showButtonPress; it is (1, 1, 1) until something
// sets it.
void ButtonClicked_paino::ScaleBack() { obj().setLocalScale(scaleintVal); }

}  // namespace bz
