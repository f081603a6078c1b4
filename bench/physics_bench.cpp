// 200 trigger pieces dragged by code across 50 static targets: the cost of a physics step with
// trigger tracking, and against the same step with the pieces solid (no trigger pairs at all).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "bench/bench.h"
#include "platform/physics_world.h"

namespace {

using bz::PhysicsWorld;

constexpr int kMovers = 200;
constexpr int kTargets = 50;
constexpr int kSteps = 600;
constexpr int kRuns = 7;
constexpr float kDt = 1.0f / 60;

struct Result {
  double usPerStep;
  size_t events;
};

Result runOnce(bool triggers) {
  PhysicsWorld w;
  for (int i = 0; i < kTargets; ++i) {
    PhysicsWorld::BodyDef bd;
    bd.implicit = true;
    bd.position = {float(i % 10) * 5, float(i / 10) * 5};
    bd.key = 1000 + i;
    PhysicsWorld::ShapeDef sd;
    sd.type = i % 2 ? PhysicsWorld::ShapeDef::Circle : PhysicsWorld::ShapeDef::Box;
    sd.size = {2, 2};
    sd.radius = 1;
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
    sd.trigger = triggers;
    sd.key = i;
    movers.push_back(w.createBody(bd));
    w.createShape(movers.back(), sd);
  }

  size_t events = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int s = 0; s < kSteps; ++s) {
    const float t = s * kDt;
    for (int i = 0; i < kMovers; ++i) {
      const float phase = i * 0.37f;
      w.setTransform(movers[i],
                     {22.5f + 24 * std::sin(t * 0.7f + phase), 10 + 12 * std::sin(t * 1.1f + phase * 1.7f)},
                     t * 40 + i);
    }
    events += w.step(kDt).size();
  }
  const double us =
      std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
  return {us / kSteps, events};
}

}  // namespace

int main() {
  // Runs alternate so that a noisy machine slows both kinds alike; the fastest of each counts.
  double tracked = 1e300, plain = 1e300;
  size_t withEvents = 0, plainEvents = 0;
  for (int r = 0; r < kRuns; ++r) {
    const Result a = runOnce(true);
    const Result b = runOnce(false);
    tracked = std::min(tracked, a.usPerStep);
    plain = std::min(plain, b.usPerStep);
    withEvents = a.events;
    plainEvents = b.events;
  }
  if (withEvents == 0 || plainEvents != 0) {
    std::fprintf(stderr, "physics_bench: unexpected event counts (%zu with triggers, %zu without)\n",
                 withEvents, plainEvents);
    return 1;
  }
  bench::figure("physics_step_us", tracked, "us", "%.1f");
  bench::figure("physics_events_vs_plain", tracked / plain, "ratio", "%.2f");
  return 0;
}
