/*
 * Both behaviours schedule their own DD through invoke on activation. It is found by name, so the
 * strings given to invoke must match the registered ops.
 */
#include "kit/active_scene_object.h"

namespace bz {

BZ_REGISTER(ActiveSceneObject) {
  c.field("delay", &ActiveSceneObject::delay);
  c.field("obj", &ActiveSceneObject::obj);
  c.op("DD", &ActiveSceneObject::DD);
}

BZ_REGISTER(DeActiveSceneObject) {
  c.field("delay", &DeActiveSceneObject::delay);
  c.field("obj", &DeActiveSceneObject::obj);
  c.op("DD", &DeActiveSceneObject::DD);
}

void ActiveSceneObject::onEnable() { invoke("DD", delay); }

void ActiveSceneObject::DD() {
  // Resolved when the delay ends, so obj may still be set meanwhile.
  GameObject* o = obj ? obj.get() : gameObject();
  o->setActive(true);
}

void DeActiveSceneObject::onEnable() { invoke("DD", delay); }

void DeActiveSceneObject::DD() {
  GameObject* o = obj ? obj.get() : gameObject();
  o->setActive(false);
}

}  // namespace bz
