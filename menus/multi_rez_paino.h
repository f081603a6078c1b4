// MultiRez for the piano scenes: runs at every activation, matches both canvas scalers to the
// height on wide screens, and puts the home button at the top-left point of the whole screen.
#pragma once

#include "menus/multi_rez.h"

namespace bz {

class CanvasScaler;

class MultiRez_paino : public MultiRez {
  BZ_BEHAVIOUR(MultiRez_paino, MultiRez)
 public:
  Ref<CanvasScaler> canvasObj1, canvasObj2;
  ObjRef lefthome;

 protected:
  void start() override {}
  void onEnable() override { fit(); }
  void readapt() override { fit(); }

 private:
  void fit();
  float authoredMatch1_ = -1, authoredMatch2_ = -1;  // the scalers' own values, for narrower screens
};

}  // namespace bz
