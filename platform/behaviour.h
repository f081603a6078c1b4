// The behaviour base class and its lifecycle.
//
// The engine calls these hooks, and only the engine (Engine::frame runs them in this order):
//
//   awake()       once, when the behaviour comes into being: at scene load for objects that
//                 are active in the hierarchy, else the first time the object becomes active.
//                 All references of the scene are resolved before any awake() runs.
//   onEnable()    right after awake(), and every later time the behaviour is enabled or its
//                 object becomes active in the hierarchy (while the other is on).
//   start()       once, in the start phase of the first frame in which the behaviour is
//                 enabled and its object active; before its first update().
//   update()      every frame while enabled and active (and started).
//   onDisable()   when the behaviour is disabled or its object leaves the active hierarchy,
//                 and before onDestroy() of an enabled, active behaviour.
//   onDestroy()   once, at the end of the frame in which its object (or it) was destroyed,
//                 or when its scene is unloaded; only if awake() ran.
//
// Input and physics hooks (onPressed, onTriggerEnter, ...) run in their own phases, only for
// enabled behaviours of active objects. Enable/disable/activate take effect at once, inside
// the call; destroy marks the object and takes effect at the end of the frame (a marked
// object gets no further hooks this frame). See docs/architecture.md.
//
// Constructors only set field defaults: a scene may be built on a worker thread, and
// nothing of the engine may be touched before awake().
#pragma once

#include <bit>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/object.h"

namespace bz {

class Behaviour;
class Collider2D;
class Engine;
class Task;
struct ClassInfo;

// Runs update() of list[begin, end) (see Behaviour::updateRun).
using UpdateRunFn = void (*)(Engine& engine, const std::vector<Behaviour*>& list, size_t begin, size_t end);

class Behaviour {
 public:
  Behaviour();
  virtual ~Behaviour();
  Behaviour(const Behaviour&) = delete;
  Behaviour& operator=(const Behaviour&) = delete;

  // Behaviours take their memory from the pool, like objects (platform/pool.h).
  static void* operator new(std::size_t size) { return poolAllocate(PoolKind::Behaviours, size); }
  static void operator delete(void* p, std::size_t size) noexcept {
    poolRelease(PoolKind::Behaviours, p, size);
  }
  static void* operator new(std::size_t size, std::align_val_t al) { return ::operator new(size, al); }
  // Over-aligned classes bypass the pool. The unsized form: clang declares the sized global
  // only with -fsized-deallocation.
  static void operator delete(void* p, std::size_t, std::align_val_t al) noexcept {
    ::operator delete(p, al);
  }

  virtual const ClassInfo* classInfo() const = 0;
  static const ClassInfo* staticClass();
  const std::string& className() const;
  bool isA(const ClassInfo* cls) const;

  Id id() const { return id_; }
  GameObject* gameObject() const { return object_; }
  GameObject& obj() const { return *object_; }

  bool enabled() const { return enabled_; }
  void setEnabled(bool on);
  // Enabled and its object active in the hierarchy: the hooks run.
  bool isActiveAndEnabled() const;

  // Timed sequences (coroutines) owned by this behaviour's object: they end when the
  // object is deactivated or destroyed, not when the behaviour is disabled.
  void startSequence(Task task);
  // Ends every sequence started by this behaviour.
  void stopSequences();
  // Timed call: runs the named operation of this behaviour after delay seconds.
  // Goes on while the object is inactive; ends if the behaviour is destroyed.
  void invoke(const std::string& op, double delay);
  void cancelInvoke(const std::string& op = "");
  bool isInvoking(const std::string& op = "") const;

  // Sends a message by operation name to an object (every behaviour of it that has the
  // operation runs it). A message nobody handles writes one log line.
  static bool sendMessage(GameObject* target, const std::string& op);
  static bool sendMessage(GameObject* target, const std::string& op, int arg);
  static bool sendMessage(GameObject* target, const std::string& op, float arg);
  static bool sendMessage(GameObject* target, const std::string& op, const std::string& arg);
  static bool sendMessage(GameObject* target, const std::string& op, GameObject* arg);

 protected:
  virtual void awake() {}
  virtual void onEnable() {}
  virtual void start() {}
  virtual void update() {}
  virtual void onDisable() {}
  virtual void onDestroy() {}

 public:
  // Pointer pressed / released on this object's collider (released: after a press on it).
  virtual void onPressed() {}
  virtual void onReleased() {}
  // 2D physics. `other` is the collider of the other object.
  virtual void onTriggerEnter(Collider2D& /*other*/) {}
  virtual void onTriggerStay(Collider2D& /*other*/) {}
  virtual void onTriggerExit(Collider2D& /*other*/) {}
  virtual void onContactBegin(Collider2D& /*other*/) {}
  virtual void onContactEnd(Collider2D& /*other*/) {}

  // The update loop of behaviours of exactly class C, for the class registry: null when C has
  // no update() of its own or of a base below Behaviour (there is nothing to run).
  template <class C>
  static constexpr UpdateRunFn updateRunFor() {
    if constexpr (std::is_same_v<decltype(&C::update), void (Behaviour::*)()>)
      return nullptr;
    else
      return &updateRun<C>;
  }

 private:
  friend class GameObject;
  friend class Engine;
  friend class World;
  void runAwake();
  void runEnable();
  void runDisable();
  // For a behaviour whose object is active in the hierarchy: awake() once, then onEnable() if
  // the behaviour is enabled and awake() left it and its object on.
  void runAwakeAndEnable();

  // The engine's update step walks runs of consecutive behaviours that share a loop function:
  // for a run of one registered class the update() calls are direct (and inlined), without a
  // virtual call each. Each behaviour is tested anew before its call, since an earlier update()
  // may switch it off or destroy it. C = Behaviour runs any class (a subclass that does not
  // register itself, a hand-made class entry) through virtual calls.
  template <class C>
  static void updateRun(Engine& engine, const std::vector<Behaviour*>& list, size_t begin, size_t end);
  static void reportUpdateCrash(Engine& engine, Behaviour* b, const std::exception& e);

  // What the update loop tests, read there as one word: it never touches the object.
  struct UpdateGate {
    bool started = false;
    bool enabledHookRan = false;  // onEnable ran and onDisable has not: enabled and active
    bool dying = false;           // its object (or it) was marked for destruction
    bool quiet = false;           // enabled during this frame's pointer step or update loop
  };
  static_assert(sizeof(UpdateGate) == sizeof(uint32_t));
  // update() runs: started, enabled and active, not dying, not quiet.
  bool updates() const {
    return std::bit_cast<uint32_t>(gate_) == std::bit_cast<uint32_t>(UpdateGate{true, true, false, false});
  }

  bool enabled_ = true;
  bool awoken_ = false;
  UpdateGate gate_;
  Id id_;
  GameObject* object_ = nullptr;
};

template <class C>
void Behaviour::updateRun(Engine& engine, const std::vector<Behaviour*>& list, size_t begin, size_t end) {
  for (size_t i = begin; i < end; ++i) {
    Behaviour* b = list[i];
    if (!b->updates()) continue;
    try {
      if constexpr (std::is_same_v<C, Behaviour>)
        b->update();
      else
        static_cast<C*>(b)->C::update();
    } catch (const std::exception& e) {
      reportUpdateCrash(engine, b, e);
    }
  }
}

// --- templates of object.h that need Behaviour -------------------------------------

template <class T>
Ref<T>::Ref(const T* b) : id_(b ? b->id() : Id{}) {}

template <class T>
T* GameObject::add() {
  return static_cast<T*>(addBehaviour(std::make_unique<T>()));
}

template <class T>
T* GameObject::getInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return nullptr;
  if (auto* b = get<T>()) return b;
  for (auto& c : cold_->children)
    if (auto* b = c->getInChildren<T>(includeInactive)) return b;
  return nullptr;
}

template <class T>
void GameObject::getAllInChildren(std::vector<T*>& out, bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return;
  for (auto& b : cold_->behaviours)
    if (b->isA(T::staticClass())) out.push_back(static_cast<T*>(b.get()));
  for (auto& c : cold_->children) c->getAllInChildren<T>(out, includeInactive);
}

}  // namespace bz
