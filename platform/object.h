// Scene objects: a name, a tag, an active flag, a transform, children and behaviours.
//
// Objects are owned by their parent (or by their scene when they are roots) through
// unique pointers. Anything that may outlive an object holds an ObjRef, a weak handle that
// reads as null once the object is gone.
//
// Layout: an object is one 64-byte block of what the frame reads (active flags, transform,
// parent, handle) from the object pool, so the objects of a scene lie densely side by side;
// the rest (name, tag, scene, children, behaviours) is a separate block it points to.
#pragma once

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/handle.h"
#include "platform/math.h"
#include "platform/pool.h"

namespace bz {

class Behaviour;
class GameObject;
class Scene;
struct ClassInfo;

SlotTable<GameObject>& objectTable();
SlotTable<Behaviour>& behaviourTable();

// Weak reference to an object.
class ObjRef {
 public:
  ObjRef() = default;
  ObjRef(std::nullptr_t) {}
  ObjRef(const GameObject* o);
  GameObject* get() const { return objectTable().get(id_); }
  GameObject* operator->() const { return get(); }
  GameObject& operator*() const { return *get(); }  // only after testing the reference
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const ObjRef& o) const { return get() == o.get(); }
  Id id() const { return id_; }

 private:
  Id id_;
};

// Weak reference to a behaviour of class T (or a subclass).
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(const T* b);
  T* get() const { return static_cast<T*>(behaviourTable().get(id_)); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }  // only after testing the reference
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  Id id() const { return id_; }

 private:
  Id id_;
};

class GameObject {
 public:
  explicit GameObject(std::string name = "GameObject");
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  Id id() const { return id_; }
  const std::string& name() const { return cold_->name; }
  void setName(std::string n) { cold_->name = std::move(n); }
  const std::string& tag() const { return cold_->tag; }
  void setTag(std::string t) { cold_->tag = std::move(t); }
  bool compareTag(const std::string& t) const { return cold_->tag == t; }

  // Active flags. setActive runs the enable/disable hooks of every behaviour whose
  // active-in-hierarchy state changes, at once, and ends the timed sequences of the
  // objects that become inactive.
  bool activeSelf() const { return active_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void setActive(bool on);

  // Marked for destruction at the end of the frame (see Engine::destroy).
  bool destroyed() const { return destroyed_; }
  void destroy();

  // Transform. Local values are relative to the parent; world values compose the parents'
  // position, rotation about z and scale.
  Vec3 localPosition() const { return localPos_; }
  void setLocalPosition(Vec3 p) {
    localPos_ = p;
    touch();
  }
  Vec3 localScale() const { return localScale_; }
  void setLocalScale(Vec3 s) {
    localScale_ = s;
    touch();
  }
  float localRotation() const { return localRot_; }  // degrees about z
  void setLocalRotation(float deg) {
    localRot_ = deg;
    touch();
  }
  Vec3 position() const;
  void setPosition(Vec3 world);
  float rotation() const;  // world, degrees about z
  void setRotation(float worldDeg);
  Vec3 lossyScale() const;
  Vec3 transformPoint(Vec3 local) const;
  Vec3 inverseTransformPoint(Vec3 world) const;
  // Bumped whenever this object's or a parent's transform changes (physics syncs on it).
  uint64_t transformVersion() const;

  GameObject* parent() const { return parent_; }
  const std::vector<std::unique_ptr<GameObject>>& children() const { return cold_->children; }
  GameObject* child(size_t i) const {
    return i < cold_->children.size() ? cold_->children[i].get() : nullptr;
  }
  size_t childCount() const { return cold_->children.size(); }
  GameObject* findChild(const std::string& name) const;  // direct child by name
  GameObject* find(const std::string& relPath) const;    // "A/B/C" below this object
  int siblingIndex() const;
  // Re-parents this object (nullptr: make it a root of its scene). With keepWorld the
  // world position, rotation and scale stay as they were. An object outside a scene keeps its
  // parent when asked to become a root (nothing would own it).
  void setParent(GameObject* newParent, bool keepWorld = true);
  std::string path() const;

  Scene* scene() const { return cold_->scene; }

  // Behaviours.
  const std::vector<std::unique_ptr<Behaviour>>& behaviours() const { return cold_->behaviours; }
  Behaviour* getBehaviour(const ClassInfo* cls) const;
  Behaviour* getBehaviour(const std::string& className) const;
  template <class T>
  T* get() const {
    return static_cast<T*>(getBehaviour(T::staticClass()));
  }
  template <class T>
  T* getInChildren(bool includeInactive = false) const;
  template <class T>
  void getAllInChildren(std::vector<T*>& out, bool includeInactive = false) const;
  template <class T>
  T* add();
  Behaviour* addBehaviour(std::unique_ptr<Behaviour> b);

  // Builder access (scene loading): attach without running hooks.
  void attachChild(std::unique_ptr<GameObject> c);
  void attachBehaviour(std::unique_ptr<Behaviour> b);
  void setActiveFlagRaw(bool on) { active_ = on; }

  static void* operator new(std::size_t size) { return poolAllocate(PoolKind::Objects, size); }
  static void operator delete(void* p, std::size_t size) noexcept { poolRelease(PoolKind::Objects, p, size); }

 private:
  friend class Scene;
  friend class Engine;
  friend class World;
  void touch() { ++version_; }
  void setSceneRecursive(Scene* scene);
  // Recomputes activeInHierarchy of this object and those below it from the parent's; with
  // runHooks, also runs the enable/disable hooks of the behaviours whose state changes.
  void refreshHierarchy(bool runHooks);
  std::unique_ptr<GameObject> detach();
  // The list that owns this object: its parent's children or its scene's roots (null: neither).
  std::vector<std::unique_ptr<GameObject>>* siblings() const;

  // What the frame does not read every time.
  struct Cold {
    static void* operator new(std::size_t size) { return poolAllocate(PoolKind::ObjectParts, size); }
    static void operator delete(void* p, std::size_t size) noexcept {
      poolRelease(PoolKind::ObjectParts, p, size);
    }
    Scene* scene = nullptr;
    std::string name;
    std::string tag = "Untagged";
    std::vector<std::unique_ptr<GameObject>> children;
    std::vector<std::unique_ptr<Behaviour>> behaviours;
  };

  // The update loop and transforms read these every frame: they fill one cache line.
  bool active_ = true;
  bool activeInHierarchy_ = false;
  bool destroyed_ = false;
  float localRot_ = 0;
  Vec3 localPos_;
  Vec3 localScale_ = Vec3::one();
  uint64_t version_ = 0;
  GameObject* parent_ = nullptr;
  Id id_;
  std::unique_ptr<Cold> cold_;
};
static_assert(sizeof(GameObject) <= 64, "the per-frame part of an object fills one cache line");

inline ObjRef::ObjRef(const GameObject* o) : id_(o ? o->id() : Id{}) {}

}  // namespace bz
