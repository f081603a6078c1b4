/*
 * Changes scene on a release or on the Clicked operation, both through changeSceneWithAnalytics.
 * The other operations build an object from a template and store the selection page in a static,
 * which outlives this behaviour.
 */
#include "shell/loadscene.h"

#include "platform/engine.h"
#include "platform/log.h"
#include "shell/scene_flow.h"

namespace bz {

int Loadscene::levelloaded = 0;

BZ_REGISTER(Loadscene) {
  c.field("scenename", &Loadscene::scenename);
  c.field("isselection", &Loadscene::isselection);
  c.field("ispianoScene", &Loadscene::ispianoScene);
  c.staticField("levelloaded", &Loadscene::levelloaded);
  c.op("Clicked", &Loadscene::Clicked);
  c.op("Clicked2", &Loadscene::Clicked2);
  c.op("BAckTo", &Loadscene::BAckTo);
}

void Loadscene::onPressed() {
  // Release adds back the same 0.1 per axis, as in 1.0 to 0.9 to 1.0, so isselection must not
  // change while the button is held.
  if (!isselection) obj().setLocalScale(obj().localScale() - Vec3{0.1f, 0.1f, 0.1f});
}

void Loadscene::onReleased() {
  if (!isselection) obj().setLocalScale(obj().localScale() + Vec3{0.1f, 0.1f, 0.1f});
  // Overwrites the field, so a later Clicked loads this scene too.
  if (ispianoScene) scenename = obj().name();
  changeSceneWithAnalytics(scenename);
}

void Loadscene::Clicked() { changeSceneWithAnalytics(scenename); }

void Loadscene::Clicked2(GameObject* tpl) {
  // Objects are made from template files: the object passed names the template to build.
  if (!tpl) {
    log("Loadscene.Clicked2 on " + obj().path() + ": no template object given");
    return;
  }
  Engine::current()->instantiate(tpl->name());
  // With no grandparent nothing is hidden, though the template is still built.
  if (GameObject* p = obj().parent(); p && p->parent()) p->parent()->setActive(false);
}

void Loadscene::BAckTo(int page) { levelloaded = page; }

}  // namespace bz
