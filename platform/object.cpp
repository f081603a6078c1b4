/*
 * Implements the object tree: ownership, active state and transforms. An object is owned by its
 * parent's children or by its scene's roots_, and the parent and scene pointers only point back.
 * World values are not stored but worked out by walking up the parents, and the setters turn world
 * values into local ones. Active state runs the other way, down through refreshHierarchy(), which
 * calls the behaviours' hooks. Objects without an id yet only have their flags and links set.
 */
#include "platform/object.h"

#include <algorithm>
#include <cmath>

#include "platform/behaviour.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/registry.h"

namespace bz {

// The tables are never destroyed: objects (and engines kept in statics) may outlive any
// static destructor order.
SlotTable<GameObject>& objectTable() {
  static auto* t = new SlotTable<GameObject>;
  return *t;
}

SlotTable<Behaviour>& behaviourTable() {
  static auto* t = new SlotTable<Behaviour>;
  return *t;
}

namespace {
// Counterclockwise with y up: (1, 0) turned by 90 becomes (0, 1). The early return keeps unrotated
// values exact.
Vec3 rotateZ(Vec3 v, float deg) {
  if (deg == 0) return v;
  float r = deg * kDegToRad, c = std::cos(r), s = std::sin(r);
  return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}
// The result lies above -180 and up to 180: 270 becomes -90, and -180 becomes 180.
float normalizeDeg(float d) {
  d = std::fmod(d, 360.0f);
  if (d <= -180) d += 360;
  if (d > 180) d -= 360;
  return d;
}
// An axis scaled to 0 has no inverse; 0 keeps infinities and NaN out of the local values.
float safeDiv(float a, float b) { return b == 0 ? 0 : a / b; }
}  // namespace

GameObject::GameObject(std::string name) : cold_(std::make_unique<Cold>()) { cold_->name = std::move(name); }

GameObject::~GameObject() {
  // Children and behaviours go first, then our slot (a no-op when teardown already freed it).
  cold_->behaviours.clear();
  cold_->children.clear();
  objectTable().remove(id_);
}

void GameObject::setActive(bool on) {
  if (active_ == on) return;
  active_ = on;
  if (!id_) return;  // not registered yet: only the flag
  refreshHierarchy(true);
}

void GameObject::refreshHierarchy(bool runHooks) {
  // Reads the parent's finished state, which is why the children are visited last.
  bool now = active_ && (!parent_ || parent_->activeInHierarchy_);
  if (now != activeInHierarchy_) {
    activeInHierarchy_ = now;
    if (runHooks && !destroyed_) {
      if (now) {
        // Goes by index and checks the size each time because a hook may add behaviours, and stops
        // if a hook switches the object off again.
        for (size_t i = 0; i < cold_->behaviours.size() && activeInHierarchy_; ++i)
          cold_->behaviours[i]->runAwakeAndEnable();
      } else {
        for (size_t i = 0; i < cold_->behaviours.size(); ++i) cold_->behaviours[i]->runDisable();
        if (Engine* e = Engine::current()) e->scheduler().endObject(id_);
      }
    }
  }
  for (size_t i = 0; i < cold_->children.size(); ++i) cold_->children[i]->refreshHierarchy(runHooks);
}

void GameObject::destroy() {
  if (Engine* e = Engine::current()) e->destroy(this);
}

Vec3 GameObject::position() const { return parent_ ? parent_->transformPoint(localPos_) : localPos_; }

void GameObject::setPosition(Vec3 world) {
  localPos_ = parent_ ? parent_->inverseTransformPoint(world) : world;
  touch();
}

// Angles add up along the parents: 170 on the parent and 30 here read as -160.
float GameObject::rotation() const {
  return normalizeDeg(parent_ ? parent_->rotation() + localRot_ : localRot_);
}

void GameObject::setRotation(float worldDeg) {
  localRot_ = normalizeDeg(parent_ ? worldDeg - parent_->rotation() : worldDeg);
  touch();
}

// Multiplied axis by axis without regard to rotation, so skew from a rotated child under an uneven
// scale is not represented.
Vec3 GameObject::lossyScale() const {
  if (!parent_) return localScale_;
  Vec3 p = parent_->lossyScale();
  return {p.x * localScale_.x, p.y * localScale_.y, p.z * localScale_.z};
}

// Scales, then rotates, then moves. For an object at (10, 0), rotation 90 and scale 2, local (1,
// 0) becomes (10, 2).
Vec3 GameObject::transformPoint(Vec3 local) const {
  Vec3 s = lossyScale();
  return position() + rotateZ({local.x * s.x, local.y * s.y, local.z * s.z}, rotation());
}

// Undoes transformPoint() in reverse order: (10, 2) in that example gives (1, 0) back.
Vec3 GameObject::inverseTransformPoint(Vec3 world) const {
  Vec3 d = rotateZ(world - position(), -rotation());
  Vec3 s = lossyScale();
  return {safeDiv(d.x, s.x), safeDiv(d.y, s.y), safeDiv(d.z, s.z)};
}

// Adds the versions of all ancestors, so a change in a parent's version shows in its descendants
// without visiting them.
uint64_t GameObject::transformVersion() const {
  uint64_t v = version_;
  for (GameObject* p = parent_; p; p = p->parent_) v += p->version_;
  return v;
}

GameObject* GameObject::findChild(const std::string& name) const {
  for (auto& c : cold_->children)
    if (c->cold_->name == name) return c.get();
  return nullptr;
}

// Empty parts are skipped, so "/a//b/" finds the same as "a/b" and an empty path gives this
// object. A missing part gives null.
GameObject* GameObject::find(const std::string& relPath) const {
  const GameObject* cur = this;
  size_t start = 0;
  while (cur && start <= relPath.size()) {
    size_t slash = relPath.find('/', start);
    std::string part = relPath.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (!part.empty()) cur = cur->findChild(part);
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return const_cast<GameObject*>(cur);
}

// The list that owns this object, or null when it has neither a parent nor a scene.
std::vector<std::unique_ptr<GameObject>>* GameObject::siblings() const {
  if (parent_) return &parent_->cold_->children;
  if (cold_->scene) return &cold_->scene->roots_;
  return nullptr;
}

// Also 0 when there is no list, so 0 does not prove that the object is in one.
int GameObject::siblingIndex() const {
  if (const auto* list = siblings())
    for (size_t i = 0; i < list->size(); ++i)
      if ((*list)[i].get() == this) return int(i);
  return 0;
}

std::string GameObject::path() const {
  std::string p;
  for (const GameObject* o = this; o; o = o->parent_) p = "/" + o->cold_->name + p;
  return p;
}

std::unique_ptr<GameObject> GameObject::detach() {
  auto* list = siblings();
  if (!list) return nullptr;
  for (auto it = list->begin(); it != list->end(); ++it) {
    if (it->get() == this) {
      // Ownership is taken out before the slot is erased. The caller must store the result, or the
      // object is destroyed with it.
      std::unique_ptr<GameObject> me = std::move(*it);
      list->erase(it);
      parent_ = nullptr;
      return me;
    }
  }
  return nullptr;
}

void GameObject::setParent(GameObject* newParent, bool keepWorld) {
  if (newParent == parent_) return;
  for (GameObject* p = newParent; p; p = p->parent_)
    if (p == this) return;  // would make a cycle
  // Read before detaching, because these values depend on the old parent.
  Vec3 wp = position();
  float wr = rotation();
  Vec3 ws = lossyScale();
  Scene* scene = newParent ? newParent->cold_->scene : cold_->scene;
  if (!newParent && !scene) {
    // Outside a scene there is no root list to hold it: detaching would free it under the caller.
    log("setParent: " + path() + " is not in a scene, so it cannot become a root; it stays where it is");
    return;
  }
  std::unique_ptr<GameObject> me = detach();
  if (!me) return;
  if (newParent) {
    newParent->cold_->children.push_back(std::move(me));
    parent_ = newParent;
  } else if (scene) {
    scene->roots_.push_back(std::move(me));
  }
  // The whole subtree has to follow into the new scene.
  if (scene != cold_->scene) setSceneRecursive(scene);
  if (keepWorld) {
    setPosition(wp);
    setRotation(wr);
    Vec3 ps = parent_ ? parent_->lossyScale() : Vec3::one();
    // The local scale that restores the old world scale: 3 under a parent of 2 gives 1.5.
    localScale_ = {safeDiv(ws.x, ps.x), safeDiv(ws.y, ps.y), safeDiv(ws.z, ps.z)};
  }
  touch();
  // The new parent may differ in active state, so hooks may run here.
  if (id_) refreshHierarchy(true);
}

// Only takes ownership and links the child; unlike setParent(), it runs no hooks.
void GameObject::attachChild(std::unique_ptr<GameObject> c) {
  c->parent_ = this;
  c->cold_->scene = cold_->scene;
  cold_->children.push_back(std::move(c));
}

void GameObject::attachBehaviour(std::unique_ptr<Behaviour> b) {
  b->object_ = this;
  cold_->behaviours.push_back(std::move(b));
}

Behaviour* GameObject::addBehaviour(std::unique_ptr<Behaviour> b) {
  Behaviour* raw = b.get();
  attachBehaviour(std::move(b));
  if (id_) {
    if (Engine* e = Engine::current()) {
      // Registered before its hooks run. On an object without an id the behaviour is only
      // attached.
      e->registerBehaviour(raw);
      if (activeInHierarchy_ && !destroyed_) raw->runAwakeAndEnable();
    }
  }
  return raw;
}

// With several matches, the one attached first is returned.
Behaviour* GameObject::getBehaviour(const ClassInfo* cls) const {
  for (auto& b : cold_->behaviours)
    if (b->isA(cls)) return b.get();
  return nullptr;
}

Behaviour* GameObject::getBehaviour(const std::string& className) const {
  const ClassInfo* cls = findClass(className);
  return cls ? getBehaviour(cls) : nullptr;
}

void GameObject::setSceneRecursive(Scene* scene) {
  cold_->scene = scene;
  for (auto& c : cold_->children) c->setSceneRecursive(scene);
}

}  // namespace bz
