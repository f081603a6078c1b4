// 2D physics of a run: bodies and shapes by id over Box2D, with trigger and contact events.
//
// Bodies and shapes carry a 64-bit key chosen by the caller; events and queries name them by
// key. Ids are never reused, so a stale id is harmless: calls on it do nothing and getters
// return defaults.
//
// Each step goes like this: setTransform() the bodies that code moved, step(dt), then read
// transform() back from the dynamic bodies the simulation moves. Angles are in degrees,
// counter-clockwise. Lengths are Box2D's metres: keep pieces between about 0.05 and 50 units
// and speeds under 2 units per step, or the solver misbehaves.
//
// Which pairs raise trigger events: at least one shape is a trigger, both are enabled, they are
// on different bodies, and at least one of the two bodies is a rigid body of its own (any kind,
// moved by the simulation or by setTransform, awake or asleep). Two shapes on implicit bodies
// (colliders whose object has no rigid body) never do, like two pieces of scenery. Overlaps are
// tested exactly (boxes with Box2D's 0.01 skin, so boxes that only touch count) on the shapes'
// positions after each step, so a setTransform between steps is seen by the next step whatever
// the kinds involved.
//
// Contact events come from Box2D's solver: two solid (non-trigger) enabled shapes touching,
// which needs a dynamic body in the pair.
//
// step() returns its events in this order: TriggerExit, ContactEnd, TriggerEnter, ContactBegin,
// TriggerStay; within one kind, by (shapeA key, shapeB key), ties broken by creation order. A
// pair's first overlapping step gives TriggerEnter only, each later one TriggerStay. In a
// trigger event shapeA is the trigger (the lower key when both are); in a contact event shapeA
// has the lower key. The same calls always give the same events in the same order.
//
// Ending pairs: a shape disabled, made solid or moved away ends its trigger pairs at the next
// step (disabling and enabling again between two steps ends nothing). Destroying a shape or a
// body ends its pairs at once: their TriggerExit and ContactEnd events, which name the destroyed
// keys, come with the next step's events, and no later event names those keys. The caller may
// thus get keys it has already forgotten in exit events and must ignore what it does not know.
//
// Main thread only. No call may be made while step() runs (events are only delivered after it):
// such a call is refused with a log line.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/math.h"

namespace bz {

struct PhysicsEvent {
  enum Kind { TriggerEnter, TriggerStay, TriggerExit, ContactBegin, ContactEnd } kind;
  uint64_t shapeA, shapeB;
  uint64_t bodyA, bodyB;
};

class PhysicsWorld {
 public:
  enum class BodyId : uint32_t {};   // BodyId{} is no body
  enum class ShapeId : uint32_t {};  // ShapeId{} is no shape

  enum class BodyKind : uint8_t { Static, Kinematic, Dynamic };

  struct BodyDef {
    BodyKind kind = BodyKind::Static;
    // The static stand-in for a collider whose object has no rigid body (kind is then ignored and
    // stays static). See the pair rule above.
    bool implicit = false;
    Vec2 position;
    float rotationDeg = 0;
    float gravityScale = 1;
    bool fixedRotation = false;
    float mass = 0;  // dynamic bodies; 0 takes the mass from the density of the enabled shapes
    uint64_t key = 0;
  };

  struct ShapeDef {
    enum Type { Box, Circle } type = Box;
    Vec2 offset;          // from the body's origin, in the body's frame
    Vec2 size{1, 1};      // box: full width and height
    float radius = 0.5f;  // circle
    bool trigger = false;
    bool enabled = true;
    float density = 1, friction = 0.2f, restitution = 0;
    uint64_t key = 0;
  };

  struct Transform {
    Vec2 position;
    float rotationDeg = 0;
  };

  struct RayHit {
    uint64_t shape = 0, body = 0;
    Vec2 point, normal;
    float fraction = 0;  // along from -> to
  };

  PhysicsWorld();
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // Default (0, -9.81).
  void setGravity(Vec2 g);
  Vec2 gravity() const;

  // Returns BodyId{} when refused. Non-finite numbers are replaced by their defaults.
  BodyId createBody(const BodyDef& def);
  // Destroys the body's shapes with it.
  void destroyBody(BodyId body);

  // Sizes are taken as absolute values, with a small minimum. Returns ShapeId{} when refused.
  ShapeId createShape(BodyId body, const ShapeDef& def);
  void destroyShape(ShapeId shape);
  // A disabled shape is out of every event, query and mass computation.
  void setShapeEnabled(ShapeId shape, bool enabled);
  void setShapeTrigger(ShapeId shape, bool trigger);

  // Moves a body at once (queries see it before the next step) and wakes it. Velocities are
  // kept. A non-finite position or angle is refused.
  void setTransform(BodyId body, Vec2 position, float rotationDeg);
  Transform transform(BodyId body) const;

  // Implicit bodies stay static.
  void setBodyKind(BodyId body, BodyKind kind);
  void setGravityScale(BodyId body, float scale);
  void setFixedRotation(BodyId body, bool fixed);
  // 0 goes back to the mass from density.
  void setMass(BodyId body, float mass);
  void setLinearVelocity(BodyId body, Vec2 v);
  Vec2 linearVelocity(BodyId body) const;
  void setAngularVelocity(BodyId body, float degPerSecond);
  float angularVelocity(BodyId body) const;
  // Box2D lets bodies at rest sleep; events do not depend on it.
  bool awake(BodyId body) const;

  // Advances by dt seconds (negative or non-finite: 0, which updates the events without
  // moving anything) and returns the events of the step, ordered as described above.
  std::vector<PhysicsEvent> step(float dt);

  // Keys of every enabled shape containing p, triggers included, by key (ties: creation order).
  std::vector<uint64_t> shapesAt(Vec2 p) const;

  // The first enabled shape hit going from `from` to `to`, triggers included. A ray starting
  // inside a shape does not hit that shape. A ray of (near) zero length is the point query at
  // `from`: its hit is the lowest key there, with fraction 0 and a zero normal.
  std::optional<RayHit> rayCast(Vec2 from, Vec2 to) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace bz
