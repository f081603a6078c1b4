// Screen fitting. The scenes are laid out for 16:9; MultiRez (on the main camera) picks the
// orthographic size from the band of the screen's ratio, rounded to hundredths, and puts corner
// anchors (home buttons, say) at viewport points. Screens of ratio 1.9 or wider get the black
// layer, and their anchors are placed inside the centred 16:9 part of the view.
//
//   ratio   <1.3  [1.3,1.4)  [1.4,1.5]  (1.5,1.6]  (1.6,1.7)  [1.7,1.8)  [1.8,1.9)  >=1.9
//   size     4.7     4.8        4.2        4.0        3.8        3.6        3.5      3.6
//
// Those sizes are for a scene authored at size 3.6; one authored at another size gets them scaled
// by its size / 3.6 (our scenes are drawn at 5.4: 7.2 on 4:3, 5.4 on 16:9), so the view keeps the
// same width of the world from 4:3 to 16:9. A scene laid out to fit every ratio at its own size
// (the selection screens, whose views sit 9.6 apart and must not show each other) gives its own
// `bandSizes`: one size per band, in the table's order.
//
// A desktop window can change its shape while a scene is open (resized, F11): MultiRez then
// adapts again to the new screen, undoing its own earlier steps first.
#pragma once

#include <vector>

#include "platform/math.h"
#include "platform/registry.h"

namespace bz {

class Camera;

// The screen's ratio in hundredths (width / height, single precision, halves to even): 178 on 16:9.
int screenRatioHundredths(int width, int height);
// The band of a ratio, 0 to 7 from the narrowest, and its orthographic size.
int ratioBand(int ratioHundredths);
float bandOrthographicSize(int ratioHundredths);
inline constexpr int kRatioBands = 8;
// The centred 16:9 viewport of a width x height screen (wider than the screen when it is narrower).
Rect centred16by9Viewport(int width, int height);

class MultiRez : public Behaviour {
  BZ_BEHAVIOUR(MultiRez, Behaviour)
 public:
  ObjRef blackLayer;
  ObjRef left_topcorner, right_topcorner, left_bottomcorner, right_bottomcorner;
  Vec3 left_top_corner_value{0, 1, 10}, right_top_corner_value{1, 1, 10};
  Vec3 left_bottom_corner_value{0, 0, 10}, right_bottom_corner_value{1, 0, 10};
  std::vector<float> bandSizes;  // empty: the table above, scaled by the authored size

 protected:
  void start() override;
  void update() override;

  // The band and the anchors; `beforeWide` runs first on wide screens.
  void adapt(const std::function<void()>& beforeWide = {});
  // Run again when the screen's size changed since the last adaptation.
  virtual void readapt() { adapt(); }

 private:
  float designScale_ = 0;
  float shiftedX_ = 0;             // the narrow band's camera move, undone before adapting again
  int adaptedW_ = 0, adaptedH_ = 0;  // the screen of the last adaptation
};

inline constexpr float kBandDesignSize = 3.6f;

// Places `anchor` at the main camera's world point of `value` (z: distance in front of the camera).
void placeAtViewport(Camera& cam, const ObjRef& anchor, Vec3 value);

}  // namespace bz
