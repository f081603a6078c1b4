// The generic touch button. In the frame a finger lands on its box collider (the press test of
// Utility): plays `sound` if asked, shows the press scale `scale` for 0.1 s, switches the
// indicator off and sends `SendMessageToTraget` to `TragetObject` with the first argument that
// applies: IntParameter unless -1, else GameParameter if set, else StringParameter unless
// "None", else none.
#pragma once

#include <string>

#include "platform/registry.h"
#include "shell/sound_name.h"

namespace bz {

class ButtonClicked : public Behaviour {
  BZ_BEHAVIOUR(ButtonClicked, Behaviour)
 public:
  ObjRef TragetObject;                   // receiver of the message (none: sound, scale and indicator only)
  std::string SendMessageToTraget;       // operation run on the receiver
  int IntParameter = -1;                 // -1: no integer argument
  std::string StringParameter = "None";  // "None": no string argument
  ObjRef GameParameter;                  // object argument
  ObjRef IndicatorOff;                   // deactivated by a press (a pointing hand, say)
  Vec3 scale{1, 1, 1};                   // local scale while pressed
  SoundName sound = SoundName::wrongEffect;
  bool isplaySound = false;

  void ScaleBack();

 protected:
  void awake() override;
  void update() override;

 private:
  Vec3 scaleintVal{1, 1, 1};  // local scale saved at the press
};

// The two halves of a touch button's press, shared by the buttons that differ only in how they
// are pressed and what they send.
//
// Shows `pressScale` on the button's object for 0.1 s, after which the button's own "ScaleBack"
// operation restores `savedScale`, and switches `indicator` off.
void showButtonPress(Behaviour& button, Vec3 pressScale, Vec3& savedScale, GameObject* indicator);
// Sends `op` to `target` with the first argument that applies: `intArg` unless -1, else `objArg`
// if set, else `strArg` unless "None", else none. Nothing without a target.
void sendButtonMessage(GameObject* target, const std::string& op, int intArg, GameObject* objArg,
                       const std::string& strArg);

}  // namespace bz
