// The field of both physics benchmarks: 50 static targets on a 10 x 5 grid, circles and boxes by
// turns, crossed by 200 kinematic unit boxes that each follow their own path.
#pragma once

#include <cmath>
#include <vector>

#include "platform/physics_world.h"

namespace bench {

constexpr int kMovers = 200;
constexpr int kTargets = 50;

inline bz::Vec2 targetPosition(int i) { return {float(i % 10) * 5, float(i / 10) * 5}; }

// Where mover i is at time t, and its rotation in degrees.
inline bz::Vec2 moverPosition(int i, float t) {
  const float phase = i * 0.37f;
  return {22.5f + 24 * std::sin(t * 0.7f + phase), 10 + 12 * std::sin(t * 1.1f + phase * 1.7f)};
}
inline float moverRotation(int i, float t) { return t * 40 + float(i); }

// The field as bare world bodies, the targets keyed from 1000 and the movers from 0; returns the
// movers.
inline std::vector<bz::PhysicsWorld::BodyId> buildField(bz::PhysicsWorld& w, bool targetTriggers,
                                                        bool moverTriggers) {
  using bz::PhysicsWorld;
  for (int i = 0; i < kTargets; ++i) {
    PhysicsWorld::BodyDef bd;
    bd.implicit = true;
    bd.position = targetPosition(i);
    bd.key = 1000 + i;
    PhysicsWorld::ShapeDef sd;
    sd.type = i % 2 ? PhysicsWorld::ShapeDef::Circle : PhysicsWorld::ShapeDef::Box;
    sd.size = {2, 2};
    sd.radius = 1;
    sd.trigger = targetTriggers;
    sd.key = 1000 + i;
    w.createShape(w.createBody(bd), sd);
  }
  std::vector<PhysicsWorld::BodyId> movers;
  for (int i = 0; i < kMovers; ++i) {
    PhysicsWorld::BodyDef bd;
    bd.kind = PhysicsWorld::BodyKind::Kinematic;
    bd.key = i;
    PhysicsWorld::ShapeDef sd;
    sd.size = {1, 1};
    sd.trigger = moverTriggers;
    sd.key = i;
    movers.push_back(w.createBody(bd));
    w.createShape(movers.back(), sd);
  }
  return movers;
}

// Moves every mover to where it is at time t, then steps; returns the step's event count.
inline size_t moveAndStep(bz::PhysicsWorld& w, const std::vector<bz::PhysicsWorld::BodyId>& movers, float t,
                          float dt) {
  for (int i = 0; i < kMovers; ++i)
    w.setTransform(movers[size_t(i)], moverPosition(i, t), moverRotation(i, t));
  return w.step(dt).size();
}

}  // namespace bench
