// On screens narrower than 1.7 : 1, places three layout anchors on the left edge of the view
// (top, bottom, middle) once per run, and puts them back in the same world places on every
// later visit, whatever the camera does in between. When a desktop window changes its shape, the
// anchors follow: placed again on the new narrow screen, or back where the scene put them on a
// wide one.
#pragma once

#include "platform/registry.h"

namespace bz {

class Camera;

class SelectionSetter : public Behaviour {
  BZ_BEHAVIOUR(SelectionSetter, Behaviour)
 public:
  ObjRef top, bottom, middle;

  static bool isback;  // the anchors have been placed once in this run

  // The screen's width / height in single precision, rounded to two decimals, a value exactly
  // halfway going to the even neighbour (16 : 9 gives 1.78).
  static double screenRatio(int width, int height);

  void dd();  // places the anchors from the main camera's viewport

 protected:
  void start() override;
  void update() override;

 private:
  void placeKept();
  void placeFrom(const Camera& cam, float centreY);
  void putBack();

  static Vec3 pos1, pos2, pos3;
  static int placedW_, placedH_;  // the screen pos1..pos3 were computed on
  Vec3 authored_[3];
  int seenW_ = 0, seenH_ = 0;
};

}  // namespace bz
