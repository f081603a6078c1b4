/*
 * Wraps MultiRez's adapt in fit, which restores the canvas scalers' own match values, lets the
 * callback set 1 on wide screens and then places the home button.
 */
#include "menus/multi_rez_paino.h"

#include "platform/camera.h"
#include "platform/ui.h"

namespace bz {

BZ_REGISTER(MultiRez_paino) {
  c.field("canvasObj1", &MultiRez_paino::canvasObj1);
  c.field("canvasObj2", &MultiRez_paino::canvasObj2);
  c.field("lefthome", &MultiRez_paino::lefthome);
}

void MultiRez_paino::fit() {
  // The window and headless runs never sleep: nothing to keep awake here.
  if (canvasObj1 && authoredMatch1_ < 0) authoredMatch1_ = canvasObj1->matchWidthOrHeight;
  // -1 means not read yet. Reading once keeps a wide screen's 1 from being taken for the authored
  // value.
  if (canvasObj2 && authoredMatch2_ < 0) authoredMatch2_ = canvasObj2->matchWidthOrHeight;
  if (canvasObj1 && authoredMatch1_ >= 0) canvasObj1->matchWidthOrHeight = authoredMatch1_;
  if (canvasObj2 && authoredMatch2_ >= 0) canvasObj2->matchWidthOrHeight = authoredMatch2_;
  adapt([this] {
    if (canvasObj1) canvasObj1->matchWidthOrHeight = 1;
    if (canvasObj2) canvasObj2->matchWidthOrHeight = 1;
  });
  // By now adapt has put the viewport back, so this point is not confined to the 16:9 part.
  if (Camera* cam = Camera::main()) placeAtViewport(*cam, lefthome, left_top_corner_value);
}

}  // namespace bz
