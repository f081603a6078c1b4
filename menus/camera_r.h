// The small screen-fitting pieces:
//   CameraR      gives the camera of its object the centred 16:9 viewport, on every screen;
//   testcorner   puts its object at the top-left corner of the view 0.1 s after the scene opens;
//   PortraitRez  a portrait page whose GotoGame leaves for the landscape scene "loading".
#pragma once

#include "platform/registry.h"

namespace bz {

class CameraR : public Behaviour {
  BZ_BEHAVIOUR(CameraR, Behaviour)

 protected:
  void awake() override;
};

class testcorner : public Behaviour {
  BZ_BEHAVIOUR(testcorner, Behaviour)
 public:
  void dd();

 protected:
  void start() override;
};

class PortraitRez : public Behaviour {
  BZ_BEHAVIOUR(PortraitRez, Behaviour)
 public:
  void GotoGame();
};

}  // namespace bz
