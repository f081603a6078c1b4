/*
 * start clears the flag before it moves the camera, so one return from a game snaps the view only
 * once.
 */
#include "menus/snap_to_selection.h"

#include "platform/camera.h"
#include "platform/tween.h"
#include "shell/function_caller.h"

namespace bz {

BZ_REGISTER(SnapToSelection) {}

void SnapToSelection::start() {
  if (!FunctionCaller::isFromGamePlay) return;
  FunctionCaller::isFromGamePlay = false;
  if (Camera* cam = Camera::main()) tweens().moveY(&cam->obj(), FunctionCaller::kGamesViewY, 0);
}

}  // namespace bz
