// The piano scenes' touch button: like ButtonClicked, without sound or object argument, and
// pressed through its box collider and, separately, its circle collider (a press where both lie
// runs twice).
#pragma once

#include <string>

#include "platform/registry.h"

namespace bz {

class Collider2D;

class ButtonClicked_paino : public Behaviour {
  BZ_BEHAVIOUR(ButtonClicked_paino, Behaviour)
 public:
  ObjRef TragetObject;
  std::string SendMessageToTraget;
  int IntParameter = -1;
  std::string StringParameter = "None";
  ObjRef IndicatorOff;
  Vec3 scale{1, 1, 1};

  void ScaleBack();

 protected:
  void awake() override;
  void update() override;

 private:
  void press();
  Vec3 scaleintVal{1, 1, 1};
};

}  // namespace bz
