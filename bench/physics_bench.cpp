// 200 trigger pieces dragged by code across 50 static targets: the cost of a physics step with
// trigger tracking, and against the same step with the pieces solid (no trigger pairs at all).
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "bench/bench.h"
#include "bench/physics_field.h"

namespace {

constexpr int kSteps = 600;
constexpr int kRuns = 7;
constexpr float kDt = 1.0f / 60;

struct Result {
  double usPerStep;
  size_t events;
};

Result runOnce(bool triggers) {
  bz::PhysicsWorld w;
  const auto movers = bench::buildField(w, false, triggers);
  size_t events = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int s = 0; s < kSteps; ++s) events += bench::moveAndStep(w, movers, s * kDt, kDt);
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
