// 200 kinematic pieces moved by their behaviours across 50 trigger targets, every hook
// delivered to both sides: the cost of a frame of the components (sync, step, read-back,
// delivery), against the bare PhysicsWorld doing the same moves in the same run.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "bench/bench.h"
#include "bench/physics_field.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/registry.h"

namespace bz {

// Sits on targets and pieces alike, so a contact is counted once on each side. Targets clear
// `moves` and only count.
class BenchMover : public Behaviour {
  BZ_BEHAVIOUR(BenchMover, Behaviour)
 public:
  int index = 0;
  bool moves = true;
  // Shared by every instance and kept between engines, which is why components() resets it for
  // each run.
  static inline size_t hooks = 0;
  void onTriggerEnter(Collider2D&) override { ++hooks; }
  void onTriggerStay(Collider2D&) override { ++hooks; }
  void onTriggerExit(Collider2D&) override { ++hooks; }

 protected:
  void update() override {
    if (!moves) return;
    // The position is computed from the time instead of being added up, so the pieces follow the
    // same paths as in bench::moveAndStep.
    const float t = float(Engine::current()->time());
    const Vec2 p = bench::moverPosition(index, t);
    obj().setPosition({p.x, p.y, 0});
    obj().setRotation(bench::moverRotation(index, t));
  }
};

BZ_REGISTER(BenchMover) {}

}  // namespace bz

namespace {

using namespace bz;

using bench::kMovers;
using bench::kTargets;

constexpr int kFrames = 600;
constexpr int kRuns = 7;
constexpr float kDt = 1.0f / 60;

struct Result {
  double usPerFrame;
  size_t hooks;
};

// Rebuilds the field of bench::buildField out of components: odd targets are circles, even ones
// boxes, all of them triggers, and the pieces stay solid. The two layouts must change together for
// the ratio to mean anything.
Result components() {
  Engine engine;
  for (int i = 0; i < kTargets; ++i) {
    GameObject* t = engine.createObject("Target");
    const Vec2 p = bench::targetPosition(i);
    t->setPosition({p.x, p.y, 0});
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
  // Reset before the untimed first frame, so the count covers 601 frames while the time covers
  // 600.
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
  // Trigger targets and solid movers, as in components().
  const auto movers = bench::buildField(w, true, false);
  size_t events = 0;
  const auto start = std::chrono::steady_clock::now();
  // Starts at 1, so the first timed step already has the movers at their places for 1/60 s.
  for (int s = 1; s <= kFrames; ++s) events += bench::moveAndStep(w, movers, s * kDt, kDt);
  const double us =
      std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
  return {us / kFrames, events * 2};  // each event reaches both sides
}

}  // namespace

int main() {
  double withComponents = 1e300, plain = 1e300;
  size_t hooks = 0;
  // The two kinds take turns, so a slow spell of the machine touches both, and the fastest run of
  // each is kept.
  for (int r = 0; r < kRuns; ++r) {
    const Result a = components();
    const Result b = bare();
    withComponents = std::min(withComponents, a.usPerFrame);
    plain = std::min(plain, b.usPerFrame);
    hooks = a.hooks;
  }
  // Without hooks the timings would leave out delivery, so the program fails before printing a
  // figure.
  if (hooks == 0) {
    std::fprintf(stderr, "physics_components_bench: no trigger hooks were delivered\n");
    return 1;
  }
  bench::figure("physics_components_frame_us", withComponents, "us", "%.1f");
  bench::figure("physics_components_vs_bare_world", withComponents / plain, "ratio", "%.2f");
  // Divides by 601 because the hooks of the untimed first frame are in the count.
  bench::figure("physics_components_hooks_per_frame", double(hooks) / (kFrames + 1), "calls", "%.1f");
  return 0;
}
