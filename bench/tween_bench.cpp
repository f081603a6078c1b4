// 10,000 running move tweens advanced by whole engine frames, against a plain loop doing the
// same eased lerps into the same kind of objects, each with its own progress. Each figure is
// the fastest of several runs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/bench.h"
#include "platform/engine.h"
#include "platform/tween.h"

using namespace bz;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kObjects = 10000;
constexpr int kFrames = 200;
constexpr int kRuns = 15;

std::vector<GameObject*> makeObjects(Engine& engine) {
  std::vector<GameObject*> objs;
  for (int i = 0; i < kObjects; ++i) {
    GameObject* o = engine.createObject("o");
    o->setPosition({float(i % 100), float(i / 100), 0});
    objs.push_back(o);
  }
  return objs;
}

double tweenFrameUs() {
  Engine engine{EngineConfig{}};
  auto objs = makeObjects(engine);
  Tweens& tw = engine.service<Tweens>();
  for (int i = 0; i < kObjects; ++i) tw.move(objs[i], {float(i % 37), float(i % 53), 0}, 1000);
  engine.frame();  // the tweens read their start values
  auto t0 = Clock::now();
  for (int f = 0; f < kFrames; ++f) engine.frame();
  double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / kFrames;
  if (tw.count() != size_t(kObjects)) std::printf("{\"error\": \"tweens ended early\"}\n");
  return us;
}

// What a hand-written animation loop would keep per object, with the same curve inline.
double rawFrameUs() {
  Engine engine{EngineConfig{}};
  auto objs = makeObjects(engine);
  struct Anim {
    GameObject* o;
    Vec3 from, to;
    double elapsed;
    float duration;
  };
  std::vector<Anim> anims;
  for (int i = 0; i < kObjects; ++i)
    anims.push_back({objs[i], objs[i]->position(), {float(i % 37), float(i % 53), 0}, 0, 1000});
  double dt = engine.deltaTime();
  auto t0 = Clock::now();
  for (int f = 0; f < kFrames; ++f) {
    for (Anim& a : anims) {
      a.elapsed += dt;
      float s = float(a.elapsed / a.duration);
      float e = s * (2 - s);  // easeOutQuad
      a.o->setPosition(lerp(a.from, a.to, e));
    }
  }
  return std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / kFrames;
}

}  // namespace

int main() {
  double tween = 1e30, raw = 1e30;
  for (int r = 0; r < kRuns; ++r) {
    tween = std::min(tween, tweenFrameUs());
    raw = std::min(raw, rawFrameUs());
  }
  bench::figure("tweens_vs_raw_lerp", tween / raw, "ratio", "%.3f");
  bench::figure("tween_frame_10k_moves", tween, "us", "%.1f");
  bench::figure("raw_lerp_frame_10k", raw, "us", "%.1f");
  return 0;
}
