// 200 kinematic pieces moved by their behaviours across 50 trigger targets, every hook
// delivered to both sides: the cost of a frame of the components (sync, step, read-back,
// delivery), against the bare PhysicsWorld doing the same moves in the same run.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "bench/bench.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/registry.h"

namespace bz {

class BenchMover : public Behaviour {
  BZ_BEHAVIOUR(BenchMover, Behaviour)
 public:
  int index = 0;
  bool moves = true;
  static inline size_t hooks = 0;
  void onTriggerEnter(Collider2D&) override { ++hooks; }
  void onTriggerStay(Collider2D&) override { ++hooks; }
  void onTriggerExit(Collider2D&) override { ++hooks; }

 protected:
  void update() override {
    if (!moves) return;
    const float t = float(Engine::current()->time()), phase = index * 0.37f;
    obj().setPosition(
        {22.5f + 24 * std::sin(t * 0.7f + phase), 10 + 12 * std::sin(t * 1.1f + phase * 1.7f), 0});
    obj().setRotation(t * 40 + float(index));
  }
};

BZ_REGISTER(BenchMover) {}

}  // namespace bz

namespace {

using namespace bz;

constexpr int kMovers = 200;
constexpr int kTargets = 50;
constexpr int kFrames = 600;
constexpr int kRuns = 7;
constexpr float kDt = 1.0f / 60;

struct Result {
  double usPerFrame;
  size_t hooks;
};

Result components() {
  Engine engine;
  for (int i = 0; i < kTargets; ++i) {
    GameObject* t = engine.createObject("Target");
    t->setPosition({float(i % 10) * 5, float(i / 10) * 5, 0});
    if (i % 2) {
      t->add<CircleCollider2D>()->radius = 1;
      t->get<CircleCollider2D>()->isTrigger = true;
    } else {
      t->add<BoxCollider2D>()->size = {2, 2};
      t->get<BoxCollider2D>()->isTrigger = true;
    }
    t->add<BenchMover>()->moves = false;
  }
  for (int i = 0; i < kMovers; ++i) {
    GameObject* m = engine.createObject("Piece");
    m->add<BoxCollider2D>();
    m->add<Rigidbody2D>()->bodyType = BodyType2D::Kinematic;
    m->add<BenchMover>()->index = i;
  }
  BenchMover::hooks = 0;
  engine.frame();
  const auto start = std::chrono::steady_clock::now();
  for (int f = 0; f < kFrames; ++f) engine.frame();
  const double us =
      std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
  return {us / kFrames, BenchMover::hooks};
}

Result bare() {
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
    sd.trigger = true;
    sd.key = 1000 + i;
    w.createShape(w.createBody(bd), sd);
  }
  std::vector<PhysicsWorld::BodyId> movers;
  for (int i = 0; i < kMovers; ++i) {
    PhysicsWorld::BodyDef bd;
    bd.kind = PhysicsWorld::BodyKind::Kinematic;
    bd.key = i;
    PhysicsWorld::ShapeDef sd;
    sd.key = i;
    movers.push_back(w.createBody(bd));
    w.createShape(movers.back(), sd);
  }
  size_t events = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int s = 1; s <= kFrames; ++s) {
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
  return {us / kFrames, events * 2};  // each event reaches both sides
}

}  // namespace

int main() {
  double withComponents = 1e300, plain = 1e300;
  size_t hooks = 0;
  for (int r = 0; r < kRuns; ++r) {
    const Result a = components();
    const Result b = bare();
    withComponents = std::min(withComponents, a.usPerFrame);
    plain = std::min(plain, b.usPerFrame);
    hooks = a.hooks;
  }
  if (hooks == 0) {
    std::fprintf(stderr, "physics_components_bench: no trigger hooks were delivered\n");
    return 1;
  }
  bench::figure("physics_components_frame_us", withComponents, "us", "%.1f");
  bench::figure("physics_components_vs_bare_world", withComponents / plain, "ratio", "%.2f");
  bench::figure("physics_components_hooks_per_frame", double(hooks) / (kFrames + 1), "calls", "%.1f");
  return 0;
}
