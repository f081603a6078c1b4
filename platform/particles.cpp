/*
 * Simulates and draws particles from a fixed pool whose first live_ entries are the living ones.
 * In the late phase of each frame the service steps its active systems. simulate first advances
 * the existing particles, then emits the step's new ones through spawn, which gives each the age
 * and position it has at the end of the step; the reverse order would advance newborns twice.
 * collectDraws only reads the pool, deriving size and colour from age over lifetime.
 */
#include "platform/particles.h"

#include <algorithm>
#include <cmath>

#include "platform/random.h"

namespace bz {

// Both forms need exactly two members, so an extra key is refused. The count must be a JSON
// integer: 3 passes, 3.0 does not.
void Codec<ParticleBurst>::fromJson(const json& j, ParticleBurst& b, LoadContext& c) {
  const json* t = nullptr;
  const json* n = nullptr;
  if (j.is_array() && j.size() == 2) {
    t = &j[0];
    n = &j[1];
  } else if (j.is_object() && j.contains("time") && j.contains("count") && j.size() == 2) {
    t = &j["time"];
    n = &j["count"];
  } else {
    c.fail("a burst is {\"time\": seconds, \"count\": n} or [seconds, n], got " + jsonTypeName(j));
  }
  if (!t->is_number() || !n->is_number_integer())
    c.fail("a burst's time is a number and its count an integer");
  b.time = float(t->get<double>());
  b.count = n->get<int>();
  if (b.time < 0 || b.count < 0) c.fail("a burst's time and count are 0 or more");
}

BZ_REGISTER(ParticleSystem) {
  c.field("duration", &ParticleSystem::duration);
  c.field("looping", &ParticleSystem::looping);
  c.field("playOnAwake", &ParticleSystem::playOnAwake);
  c.field("rate", &ParticleSystem::rate);
  c.field("bursts", &ParticleSystem::bursts);
  c.field("maxParticles", &ParticleSystem::maxParticles);
  c.field("lifetimeMin", &ParticleSystem::lifetimeMin);
  c.field("lifetimeMax", &ParticleSystem::lifetimeMax);
  c.field("speedMin", &ParticleSystem::speedMin);
  c.field("speedMax", &ParticleSystem::speedMax);
  c.field("angle", &ParticleSystem::angle);
  c.field("spread", &ParticleSystem::spread);
  c.field("gravity", &ParticleSystem::gravity);
  c.field("sizeMin", &ParticleSystem::sizeMin);
  c.field("sizeMax", &ParticleSystem::sizeMax);
  c.field("sizeStart", &ParticleSystem::sizeStart);
  c.field("sizeEnd", &ParticleSystem::sizeEnd);
  c.field("startColor", &ParticleSystem::startColor);
  c.field("endColor", &ParticleSystem::endColor);
  c.field("rotationSpeedMin", &ParticleSystem::rotationSpeedMin);
  c.field("rotationSpeedMax", &ParticleSystem::rotationSpeedMax);
  c.field("sprite", &ParticleSystem::sprite);
  c.field("worldSpace", &ParticleSystem::worldSpace);
  c.field("sortingLayer", &ParticleSystem::sortingLayer);
  c.field("sortingOrder", &ParticleSystem::sortingOrder);
  c.op("Play", &ParticleSystem::Play);
  c.op("Stop", &ParticleSystem::Stop);
  c.op("Clear", &ParticleSystem::Clear);
  c.op("Emit", &ParticleSystem::Emit);
}

void ParticleSystem::awake() {
  ensurePool();
  if (Engine* e = Engine::current()) e->service<ParticleSystems>().add(this);
  if (playOnAwake) play();
}

// Only the first call sizes the pool, so later changes to maxParticles do not resize it. A
// negative value gives an empty pool, and spawn then creates nothing.
void ParticleSystem::ensurePool() {
  if (pooled_) return;
  pooled_ = true;
  pool_.resize(size_t(std::max(0, maxParticles)));
}

// A call while emitting leaves the cycle running; after a stop or a finished cycle, emission
// starts again from time 0 and the bursts fire anew.
void ParticleSystem::play() {
  ensurePool();
  if (emitting_) return;
  emitting_ = true;
  cycleTime_ = 0;
  rateCarry_ = 0;
}

void ParticleSystem::stop() { emitting_ = false; }

void ParticleSystem::clear() { live_ = 0; }

void ParticleSystem::emit(int n) {
  ensurePool();
  spawn(n, 0, 0);
}

// Spreads the ages evenly from ageFirst to ageLast. When the pool is full the rest of the batch is
// dropped.
void ParticleSystem::spawn(int n, float ageFirst, float ageLast) {
  if (n <= 0) return;
  GameObject* o = gameObject();
  Vec3 origin = worldSpace && o ? o->position() : Vec3{};
  float turn = worldSpace && o ? o->rotation() : 0;
  for (int k = 0; k < n && live_ < int(pool_.size()); ++k) {
    Particle& p = pool_[live_];
    p.life = rng().value(lifetimeMin, lifetimeMax);
    float speed = rng().value(speedMin, speedMax);
    float dir = (angle + turn + rng().value(-spread / 2, spread / 2)) * kDegToRad;
    p.size = rng().value(sizeMin, sizeMax);
    p.rotSpeed = rng().value(rotationSpeedMin, rotationSpeedMax);
    p.rot = 0;
    p.vel = {std::cos(dir) * speed, std::sin(dir) * speed};
    // Born during the step: already this old at its end.
    p.age = n > 1 ? ageFirst + (ageLast - ageFirst) * float(k) / float(n - 1) : ageFirst;
    // Expired before the step ends: live_ stays put, so the next particle reuses this slot.
    if (p.age >= p.life) continue;
    p.pos = origin + Vec3(p.vel * p.age + gravity * (0.5f * p.age * p.age));
    p.vel = p.vel + gravity * p.age;
    p.rot = p.rotSpeed * p.age;
    ++live_;
  }
}

void ParticleSystem::simulate(double dtd) {
  float dt = float(dtd);
  for (int i = 0; i < live_;) {
    Particle& p = pool_[i];
    p.age += dt;
    if (p.age >= p.life) {
      // The last live particle fills the gap and i stays, so the moved one is still advanced in
      // this step.
      p = pool_[--live_];
      continue;
    }
    p.pos += Vec3(p.vel * dt + gravity * (0.5f * dt * dt));
    p.vel = p.vel + gravity * dt;
    p.rot += p.rotSpeed * dt;
    ++i;
  }
  // Emission over the step [0, dt]: a particle born at step time s is dt - s old at its end.
  // A step may cross the end of a cycle (or several): each part emits its own bursts.
  double cycle = std::max(0.01f, duration);
  double done = 0;
  // The guard bounds the work of a huge step: with the shortest cycle, 0.01 s, 1000 parts cover
  // about 10 s.
  for (int guard = 0; emitting_ && done < dtd && guard < 1000; ++guard) {
    double from = cycleTime_;
    double part = std::min(dtd - done, cycle - from);
    // The interval includes its start but not its end, so a burst on the boundary between two
    // steps of a cycle fires once.
    for (const ParticleBurst& b : bursts)
      if (b.time >= from && b.time < from + part) {
        float age = float(dtd - done - (b.time - from));
        spawn(b.count, age, age);
      }
    rateCarry_ += double(rate) * part;
    // The fraction is carried over: rate 10 over 0.25 s gives 2.5, so 2 are born now and 0.5 waits
    // for the next part.
    int n = int(rateCarry_ + 1e-6);  // sums of float steps fall a hair short
    rateCarry_ -= n;
    // Births fall at the ends of n equal slices of the part: a whole step of 0.3 s with n 3 gives
    // ages 0.2, 0.1 and 0.
    if (n > 0) spawn(n, float(dtd - done - part / n), float(dtd - done - part));
    cycleTime_ = from + part;
    done += part;
    if (cycleTime_ >= cycle - 1e-9) {
      if (looping)
        cycleTime_ = 0;
      else
        emitting_ = false;
    }
  }
}

void ParticleSystem::collectDraws(DrawSink& sink) {
  GameObject* o = gameObject();
  if (!o) return;
  // Local particles get the object's position, rotation and scale at draw time and so follow it;
  // world-space ones took its position and rotation when they spawned.
  Vec3 scale = worldSpace ? Vec3::one() : o->lossyScale();
  float turn = worldSpace ? 0 : o->rotation();
  for (int i = 0; i < live_; ++i) {
    const Particle& p = pool_[i];
    float u = p.life > 0 ? p.age / p.life : 1;
    float side = p.size * (sizeStart + (sizeEnd - sizeStart) * u);
    SpriteQuad q;
    q.sprite = sprite;
    q.position = worldSpace ? p.pos : o->transformPoint(p.pos);
    q.rotationDeg = p.rot + turn;
    q.size = {side * scale.x, side * scale.y};
    q.color = lerp(startColor, endColor, u);
    q.sortingLayer = sortingLayer;
    q.sortingOrder = sortingOrder;
    sink.quad(q);
  }
}

// --- the service ---------------------------------------------------------------------

ParticleSystems::ParticleSystems(Engine& engine) : engine_(engine) {
  engine.onPhase(Phase::Late, [this] { update(engine_.deltaTime()); });
}

void ParticleSystems::update(double dt) {
  size_t n = systems_.size();
  // Inactive systems are skipped, not cleared, so their particles freeze and later resume. Dead
  // references are erased after the loop, which keeps its indices valid.
  for (size_t i = 0; i < n; ++i) {
    ParticleSystem* p = systems_[i].get();
    if (!p || !p->isActiveAndEnabled() || p->obj().destroyed()) continue;
    p->simulate(dt);
  }
  std::erase_if(systems_, [](const Ref<ParticleSystem>& r) { return !r; });
}

}  // namespace bz
