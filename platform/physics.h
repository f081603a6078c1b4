// 2D physics components: colliders, rigid bodies, the Physics service that runs them over
// PhysicsWorld, and the press / release of colliders under the pointer.
//
// Bodies. A collider's body is the Rigidbody2D on its own object; a collider on an object
// without one gets an implicit static body (scenery, targets). A child collider of a rigid
// body is not part of it: it has its own implicit body that follows the child's transform.
// Sizes and offsets scale with the object's lossy scale (a circle by the larger of |x| and |y|).
// A Rigidbody2D's enabled flag is not looked at.
//
// Which pairs raise trigger events (the rule of PhysicsWorld): one of the two colliders is a
// trigger, both are enabled, and at least one of their objects carries a Rigidbody2D of any
// kind. So a piece that code moves (dragged by a finger) needs a Rigidbody2D, kinematic or
// dynamic with gravityScale 0; the target areas it is dropped on need none. Contact events
// need two solid colliders and a dynamic body in the pair.
//
// Enabled. A collider takes part while it is enabled, its object is active in the hierarchy
// and not marked destroyed. One that stops (disabled, deactivated, destroyed during the frame)
// ends its pairs at the next step, with exit / end events delivered like the others; turning
// it off and on again between two steps ends nothing. An object torn down without having been
// seen off by a step (destroyed after the physics phase, between frames, by a scene change)
// ends its pairs without events.
//
// Each frame, in Phase::Physics:
//   1. sync: bodies and shapes for new or changed colliders and rigid bodies; transforms of
//      objects moved by code (their transformVersion changed) written with setTransform;
//      velocities written when code changed Rigidbody2D::velocity;
//   2. one step of the engine's deltaTime;
//   3. rigid bodies the simulation moved are read back into their objects (position and
//      rotation; z is kept), and Rigidbody2D::velocity is updated;
//   4. the events of the step are delivered in the order PhysicsWorld gives them (trigger
//      exits, contact ends, trigger enters, contact begins, trigger stays), each first to every
//      enabled behaviour of the first collider's object, then to those of the second's, each
//      side getting the other side's collider. Every call looks its behaviour and object up
//      again: a handler may destroy or deactivate anything, and a behaviour or object that is
//      gone, inactive, disabled or marked destroyed gets no further calls;
//   5. when handlers changed colliders (moved, disabled, destroyed pieces), a step of zero time
//      brings the exits and enters those changes cause, delivered the same way (stays are not
//      repeated); a few rounds at most.
// A collider whose shape had to be rebuilt (its size or scale changed, its rigid body came or
// went) keeps its pairs: no exit and enter for a piece that grows inside a target.
//
// Press and release, in Phase::Pointer (before update()): when the pointer goes down (finger
// 0 landing, or the mouse), the topmost collider under it, triggers included, is pressed:
// onPressed() of every enabled behaviour of its object. When the pointer goes up, onReleased()
// goes to the object that was pressed, wherever the pointer is now; a button that acts on
// release thus acts after a press on it, even when the finger slid off. A press on nothing
// releases nothing.
//
// Topmost: the highest draw order (see setDrawOrder), then the collider created last.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/engine.h"
#include "platform/physics_world.h"
#include "platform/registry.h"

namespace bz {

class Rigidbody2D;

class Collider2D : public Behaviour {
  BZ_BEHAVIOUR(Collider2D, Behaviour)
 public:
  Vec2 offset;             // centre from the object's origin, in its local units
  bool isTrigger = false;  // reports overlaps, pushes nothing

  // World axis-aligned box around the collider, as placed now.
  Rect bounds() const;
  // The Rigidbody2D on this collider's object, or nullptr.
  Rigidbody2D* attachedRigidbody() const;

  // The shape in the body's frame for a lossy scale (type, offset, size / radius).
  virtual PhysicsWorld::ShapeDef shapeFor(Vec3 lossyScale) const = 0;

 protected:
  void awake() override;
};

class BoxCollider2D : public Collider2D {
  BZ_BEHAVIOUR(BoxCollider2D, Collider2D)
 public:
  Vec2 size{1, 1};  // full width and height, local units
  PhysicsWorld::ShapeDef shapeFor(Vec3 lossyScale) const override;
};

class CircleCollider2D : public Collider2D {
  BZ_BEHAVIOUR(CircleCollider2D, Collider2D)
 public:
  float radius = 0.5f;  // local units
  PhysicsWorld::ShapeDef shapeFor(Vec3 lossyScale) const override;
};

enum class BodyType2D { Dynamic, Kinematic, Static };

class Rigidbody2D : public Behaviour {
  BZ_BEHAVIOUR(Rigidbody2D, Behaviour)
 public:
  BodyType2D bodyType = BodyType2D::Dynamic;  // "dynamic", "kinematic" or "static"
  float gravityScale = 1;                     // dynamic bodies: 0 floats (dragged pieces)
  bool freezeRotation = false;                // the simulation does not turn it
  // World units per second. Updated from the simulation after each step; a value that code
  // writes is handed to the simulation at the next step.
  Vec2 velocity;

 protected:
  void awake() override;
};

class Physics : public Service {
 public:
  explicit Physics(Engine& engine);
  ~Physics() override;

  // The service of the current engine (created on first use).
  static Physics& get();

  // How high an object is drawn, for picking the topmost collider: higher is on top. The
  // renderer installs its own (the sorting order of the object's sprite renderer); the default
  // is nearness to the camera, which looks along +z: -z of the world position. nullptr puts the
  // default back. Process-wide; returns the previous function.
  using DrawOrder = std::function<double(const GameObject&)>;
  static DrawOrder setDrawOrder(DrawOrder order);

  // --- queries (they see every change made by code so far, without waiting for a step) ---
  // Topmost enabled collider containing the point, triggers included, or nullptr.
  Collider2D* overlapPoint(Vec2 world);
  // Every enabled collider containing the point, topmost first.
  std::vector<Collider2D*> overlapPointAll(Vec2 world);

  struct RayHit {
    Collider2D* collider = nullptr;
    Vec2 point, normal;
    float distance = 0;  // from the origin, world units
  };
  // The first collider along the ray, triggers included. A ray starting inside a collider does
  // not hit that one. A direction or distance of (near) zero is the point query at origin: its
  // topmost collider, distance 0, normal zero.
  std::optional<RayHit> raycast(Vec2 origin, Vec2 direction, float distance = 1e4f);

  void setGravity(Vec2 g) { world_.setGravity(g); }
  Vec2 gravity() const { return world_.gravity(); }

  // The object pressed by the pointer and not yet released, or nullptr.
  GameObject* pressedObject() const { return pressed_.get(); }

  // Brings bodies and shapes up to date with the objects (the queries and the step do it).
  void sync();

  // Low-level access for tests and benchmarks.
  PhysicsWorld& world() { return world_; }

 private:
  struct Body;
  struct Shape {
    Ref<Collider2D> collider;
    uint64_t body = 0;  // key of its Body
    PhysicsWorld::ShapeId id{};
    uint32_t bodyGeneration = 0;  // of the world body it was made on
    PhysicsWorld::ShapeDef made;
  };
  struct Body {
    ObjRef object;
    uint64_t key = 0;
    PhysicsWorld::BodyId id{};
    Ref<Rigidbody2D> rigidbody;
    bool hasRigidbody = false;
    uint32_t generation = 0;  // bumped each time the world body is made again
    PhysicsWorld::BodyKind kind = PhysicsWorld::BodyKind::Static;
    float gravityScale = 1;
    bool fixedRotation = false;
    bool active = true;
    Vec2 velocity;
    uint64_t version = 0;
    Vec3 scale;
    PhysicsWorld::Transform placed;  // last written or read
    int shapes = 0;
  };
  enum class Hook { Enter, Stay, Exit, Begin, End };

  void added(Behaviour* b);
  void removed(Behaviour* b);
  void pointerPhase();
  void physicsPhase();
  void deliver(std::vector<PhysicsEvent> events, bool stays);
  void callSide(const Ref<Collider2D>& self, const Ref<Collider2D>& other, Hook hook);
  void callPressHook(GameObject* o, bool pressed);
  void makeBody(Body& b, GameObject& o, Rigidbody2D* rb);
  void readBack();
  std::vector<Collider2D*> sorted(const std::vector<uint64_t>& keys);

  Engine& engine_;
  PhysicsWorld world_;
  // Keys count up from 1 in the order colliders and bodies join, so a run's events and picks
  // do not depend on what earlier runs of the process left in the handle tables.
  std::map<uint64_t, Shape> shapes_;                         // by key: creation order
  std::map<uint64_t, Body> bodies_;                          // by key
  std::unordered_map<uint64_t, uint64_t> shapeOfBehaviour_;  // behaviour id -> shape key
  std::unordered_map<uint64_t, uint64_t> bodyOfObject_;      // object id -> body key
  uint64_t nextKey_ = 1;
  bool changed_ = false;  // sync changed the world since the last step
  ObjRef pressed_;
  bool noCameraLogged_ = false;
};

// Follows the pointer while its collider is pressed, keeping the grab offset and its z. For
// fixture scenes and bug reports; games use the drag-and-drop behaviours of the kit.
class PointerDrag : public Behaviour {
  BZ_BEHAVIOUR(PointerDrag, Behaviour)
 public:
  bool dragging = false;

  void onPressed() override;
  void onReleased() override;

 protected:
  void update() override;

 private:
  Vec2 grab_;
};

}  // namespace bz

BZ_ENUM_NAMES(bz::BodyType2D, "dynamic", "kinematic", "static")
