#include "menus/camera_r.h"

#include "menus/multi_rez.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "shell/scene_flow.h"

namespace bz {

BZ_REGISTER(CameraR) {}
BZ_REGISTER(testcorner) { c.op("dd", &testcorner::dd); }
BZ_REGISTER(PortraitRez) { c.op("GotoGame", &PortraitRez::GotoGame); }

void CameraR::awake() {
  auto* cam = obj().get<Camera>();
  Engine* e = Engine::current();
  if (!cam) {
    log("CameraR on " + obj().path() + ": no Camera on its object");
    return;
  }
  if (e) cam->viewport = centred16by9Viewport(e->screenWidth(), e->screenHeight());
}

void testcorner::start() { invoke("dd", 0.1); }

void testcorner::dd() {
  if (Camera* cam = Camera::main()) placeAtViewport(*cam, ObjRef(&obj()), {0, 1, 0});
}

// Portrait pages only exist on phones; the window and headless runs are landscape and never
// sleep, so leaving for "loading" is all there is to do.
void PortraitRez::GotoGame() { loadBySceneSet("loading"); }

}  // namespace bz
