// Particle systems: sprites emitted in bursts and at a rate, moving, growing and fading.
//
// Particles live in a fixed pool of maxParticles, taken when the system wakes: emitting
// allocates nothing, and particles beyond the pool are not emitted. Systems simulate in
// Phase::Late, after tweens, animation and physics moved their emitters this frame. Every
// random draw goes through rng(), in a fixed order, so a seed replays a system exactly.
//
// One emission cycle lasts `duration`; bursts fire at their times in [0, duration) of each
// cycle, once per cycle; the rate emits evenly over it. A looping system starts the next
// cycle at once, a non-looping one stops emitting at the end and its particles live on.
//
// Sizes are world units (the sprite is stretched to a square of that side). In world space
// particles keep going where they were emitted when the emitter moves, and the emitter's
// rotation turns the direction; in local space they move with the emitter and are drawn
// through its transform, and gravity acts along its axes.
#pragma once

#include <string>
#include <vector>

#include "platform/drawable.h"
#include "platform/engine.h"
#include "platform/registry.h"

namespace bz {

struct ParticleBurst {
  float time = 0;  // seconds into the cycle
  int count = 10;
  constexpr bool operator==(const ParticleBurst&) const = default;
};

// Bursts in scene files: {"time": 0.2, "count": 12} or [0.2, 12].
template <>
struct Codec<ParticleBurst> {
  static const char* type() { return "burst"; }
  static json toJson(const ParticleBurst& b) { return {{"time", b.time}, {"count", b.count}}; }
  static void fromJson(const json& j, ParticleBurst& b, LoadContext& c);
};

class ParticleSystem : public Behaviour, public Drawable {
  BZ_BEHAVIOUR(ParticleSystem, Behaviour)
 public:
  // emission
  float duration = 1;  // seconds of one cycle
  bool looping = false;
  bool playOnAwake = true;
  float rate = 0;  // particles per second while emitting
  std::vector<ParticleBurst> bursts;
  int maxParticles = 100;
  // each particle, drawn from [min, max] at its birth
  float lifetimeMin = 1, lifetimeMax = 1;
  float speedMin = 1, speedMax = 1;
  float angle = 90;    // degrees, 0 = +x, 90 = up
  float spread = 360;  // full width of the fan of directions around `angle`, degrees
  Vec2 gravity{0, 0};  // units per second squared
  float sizeMin = 0.3f, sizeMax = 0.3f;
  float sizeStart = 1, sizeEnd = 1;  // size multiplier from birth to death
  Color startColor{1, 1, 1, 1};
  Color endColor{1, 1, 1, 0};                        // colour at death (alpha fades with it)
  float rotationSpeedMin = 0, rotationSpeedMax = 0;  // degrees per second
  std::string sprite;
  bool worldSpace = true;
  int sortingLayer = 0;
  int sortingOrder = 0;

  void play();   // starts a cycle (nothing if already emitting)
  void stop();   // stops emitting; live particles go on
  void clear();  // removes every live particle
  void emit(int n);
  bool isEmitting() const { return emitting_; }
  bool isPlaying() const { return emitting_ || live_ > 0; }
  int particleCount() const { return live_; }
  int capacity() const { return int(pool_.size()); }

  void simulate(double dt);  // the late phase
  void collectDraws(DrawSink& sink) override;

  void Play() { play(); }
  void Stop() { stop(); }
  void Clear() { clear(); }
  void Emit(int n) { emit(n); }

 protected:
  void awake() override;

 private:
  struct Particle {
    Vec3 pos;
    Vec2 vel;
    float age, life, size, rot, rotSpeed;
  };
  void ensurePool();
  void spawn(int n, float ageFirst, float ageLast);
  std::vector<Particle> pool_;
  int live_ = 0;
  bool pooled_ = false;
  bool emitting_ = false;
  double cycleTime_ = 0;
  double rateCarry_ = 0;
};

// Simulates the particle systems of an engine in Phase::Late.
class ParticleSystems : public Service {
 public:
  explicit ParticleSystems(Engine& engine);
  void add(ParticleSystem* p) { systems_.push_back(p); }
  void update(double dt);

 private:
  Engine& engine_;
  std::vector<Ref<ParticleSystem>> systems_;
};

}  // namespace bz
