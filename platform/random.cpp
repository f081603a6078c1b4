#include "platform/random.h"

#include <algorithm>

namespace bz {
namespace {

uint64_t splitmix64(uint64_t& x) {
  uint64_t z = (x += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

constexpr uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

void Random::seed(uint64_t seed) {
  // splitmix64 never yields four zero words, so the all-zero state cannot happen.
  for (auto& w : s_) w = splitmix64(seed);
}

uint64_t Random::next() {
  const uint64_t result = rotl(s_[1] * 5, 7) * 9;
  const uint64_t t = s_[1] << 17;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = rotl(s_[3], 45);
  return result;
}

int Random::range(int a, int b) {
  if (b <= a) return a;
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(b) - a);
  // Rejecting the top partial bucket keeps every value equally likely.
  const uint64_t limit = UINT64_MAX - UINT64_MAX % span;
  uint64_t x;
  do x = next();
  while (x >= limit);
  return static_cast<int>(a + static_cast<int64_t>(x % span));
}

float Random::value(float a, float b) {
  // 24 bits fill a float mantissa; dividing by 2^24 - 1 makes 1.0 reachable.
  const uint64_t bits = next() >> 40;
  if (bits == (1u << 24) - 1) return b;
  const double t = static_cast<double>(bits) / ((1u << 24) - 1);
  const float r = static_cast<float>(a + (static_cast<double>(b) - a) * t);
  return std::clamp(r, std::min(a, b), std::max(a, b));
}

Random& rng() {
  static Random instance;
  return instance;
}

}  // namespace bz
