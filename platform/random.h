// The seeded random source of a run.
//
// Everything that must replay identically (headless scripts, recorded runs) draws from
// rng(). The generator is xoshiro256** seeded through splitmix64 and every mapping to a
// range is done here, so a seed gives the same sequence on every compiler and machine.
// Not thread-safe: draw from the main thread only.
#pragma once

#include <array>
#include <cstdint>

namespace bz {

class Random {
 public:
  explicit Random(uint64_t seed = 0) { this->seed(seed); }

  // Restarts the sequence; the same seed always gives the same draws.
  void seed(uint64_t seed);

  // Integer in [a, b): b is never returned. Returns a when b <= a.
  int range(int a, int b);

  // Real number in [a, b], both ends included (also when b < a).
  float value(float a, float b);

  // The raw 64-bit output of the generator.
  uint64_t next();

  // The full generator state, to save a run and resume it exactly.
  std::array<uint64_t, 4> state() const { return s_; }
  void setState(const std::array<uint64_t, 4>& s) { s_ = s; }

 private:
  std::array<uint64_t, 4> s_{};
};

// The process-wide source of the run (seeded by the app at start-up).
Random& rng();

}  // namespace bz
