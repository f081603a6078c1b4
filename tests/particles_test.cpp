/*
 * Checks how a particle system emits, ages, caps, draws and replays its particles. Each test
 * builds a Sparks rig, whose callback sets up the component while its object is inactive, because
 * the pool is sized when the system wakes. The rig then advances the particle service directly,
 * without engine frames, so the time that passes is exactly the steps given. Results are read as a
 * particle count or as the quads handed to a collecting sink. Random values come from one shared
 * generator, which only the replay test seeds; the test with random lifetimes therefore checks
 * bounds, not exact numbers.
 */
#include "platform/particles.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/random.h"

namespace bz {
namespace {

struct Collect : DrawSink {
  std::vector<SpriteQuad> quads;
  void quad(const SpriteQuad& q) override { quads.push_back(q); }
};

struct Sparks {
  Engine engine{EngineConfig{}};
  GameObject* obj = engine.createObject("Sparks");
  ParticleSystem* ps = nullptr;

  // Configures the system before it wakes (as a scene file would), then adds it.
  explicit Sparks(const std::function<void(ParticleSystem&)>& setup) {
    obj->setActive(false);
    ps = obj->add<ParticleSystem>();
    // A fixed 10 s outlives the longest run that keeps this default, 3 s, so no particle dies and
    // the counts show emission alone. The callback runs afterwards and may replace it.
    ps->lifetimeMin = ps->lifetimeMax = 10;
    setup(*ps);
    obj->setActive(true);
  }
  void step(int n, double dt) {
    for (int i = 0; i < n; ++i) engine.service<ParticleSystems>().update(dt);
  }
  std::vector<SpriteQuad> draw() {
    Collect c;
    ps->collectDraws(c);
    return c.quads;
  }
};

// Looping for 1.3 s gives 20 + 5 + 20 = 45. One step of 2.2 s must not skip anything: bursts of 20
// at 0, 1 and 2 s and of 5 at 0.5 and 1.5 s make 70. Without looping, a rate of 40 stops with the
// 1 s cycle, 40 + 25 = 65, even when a 0.3 s step runs across its end.
TEST(ParticleEmission, BurstsAndRateCountExactly) {
  struct Case {
    const char* name;
    bool looping;
    float rate;
    int steps;
    double dt;
    int want;
  };
  // Bursts of 20 at 0 s and 5 at 0.5 s of a 1 s cycle.
  const std::vector<Case> cases = {
      {"first burst", false, 0, 1, 0.1, 20},
      {"second burst", false, 0, 6, 0.1, 25},
      {"no more after the cycle", false, 0, 30, 0.1, 25},
      {"looping repeats the bursts", true, 0, 13, 0.1, 45},
      {"one big step over two cycles", true, 0, 1, 2.2, 70},
      {"rate over one cycle", false, 40, 30, 0.1, 65},
      {"rate in uneven steps", false, 40, 7, 0.3, 65},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sparks f([&](ParticleSystem& p) {
      p.bursts = {{0, 20}, {0.5f, 5}};
      p.looping = c.looping;
      p.rate = c.rate;
    });
    f.step(c.steps, c.dt);
    EXPECT_EQ(f.ps->particleCount(), c.want);
    EXPECT_EQ(int(f.draw().size()), c.want);  // one quad per live particle
  }

  Sparks f([](ParticleSystem& p) { p.playOnAwake = false; });
  f.step(5, 0.1);
  EXPECT_EQ(f.ps->particleCount(), 0);
  // Emitting by hand works on a system that was never started. It then counts as playing because
  // particles are alive, though it emits nothing by itself, and clearing them ends that.
  f.ps->emit(7);
  EXPECT_EQ(f.ps->particleCount(), 7);
  EXPECT_TRUE(f.ps->isPlaying());
  EXPECT_FALSE(f.ps->isEmitting());
  f.ps->clear();
  EXPECT_FALSE(f.ps->isPlaying());
}

TEST(ParticleLife, ParticlesDieWithinTheirLifetime) {
  Sparks f([](ParticleSystem& p) {
    p.bursts = {{0, 200}};
    p.maxParticles = 200;
    p.lifetimeMin = 0.5f;
    p.lifetimeMax = 1.0f;
  });
  f.step(4, 0.1);
  EXPECT_EQ(f.ps->particleCount(), 200);  // nobody dies before 0.5 s
  f.step(4, 0.1);
  int mid = f.ps->particleCount();
  EXPECT_GT(mid, 0);
  EXPECT_LT(mid, 200);
  f.step(3, 0.1);  // past 1 s: the longest lifetime is over
  EXPECT_EQ(f.ps->particleCount(), 0);
  EXPECT_FALSE(f.ps->isPlaying());
}

TEST(ParticleLife, ThePoolNeverGrows) {
  Sparks f([](ParticleSystem& p) {
    p.maxParticles = 50;
    p.rate = 1000;
    p.looping = true;
  });
  f.ps->maxParticles = 500;  // too late: the pool was sized when the system woke
  // One second asks for 1000 particles against 50 places. None dies in that time, so the pool
  // stays full and the later emit finds no room.
  f.step(60, 1.0 / 60);
  EXPECT_EQ(f.ps->particleCount(), 50);
  EXPECT_EQ(f.ps->capacity(), 50);
  f.ps->emit(10);
  EXPECT_EQ(f.ps->particleCount(), 50);
}

TEST(ParticleDrawing, MovesFadesAndFollowsItsSpace) {
  auto setup = [](ParticleSystem& p) {
    p.bursts = {{0, 1}};
    p.lifetimeMin = p.lifetimeMax = 1;
    p.speedMin = p.speedMax = 2;
    p.angle = 0;
    p.spread = 0;
    p.sizeMin = p.sizeMax = 0.5f;
    p.sizeStart = 1;
    p.sizeEnd = 3;
    p.startColor = {1, 0, 0, 1};
    p.endColor = {0, 0, 1, 0};
    p.sprite = "spark";
    p.sortingLayer = 2;
    p.sortingOrder = 7;
  };
  Sparks world(setup);
  // Moved after waking but before the first update, which is when the burst is emitted, so the
  // particle starts at (1, 1) and not at the origin.
  world.obj->setPosition({1, 1, 0});
  Sparks local([&](ParticleSystem& p) {
    setup(p);
    p.worldSpace = false;
    p.gravity = {0, -4};
  });
  world.step(5, 0.1);
  local.step(5, 0.1);
  world.obj->setPosition({10, 0, 0});  // world particles stay where they were emitted
  local.obj->setPosition({10, 0, 0});  // local ones go along
  auto w = world.draw(), l = local.draw();
  ASSERT_EQ(w.size(), 1u);
  ASSERT_EQ(l.size(), 1u);
  EXPECT_NEAR(w[0].position.x, 2, 1e-4);  // emitted at (1, 1) before the move, 0.5 s at 2/s
  EXPECT_NEAR(w[0].position.y, 1, 1e-4);
  EXPECT_NEAR(l[0].position.x, 11, 1e-4);
  EXPECT_NEAR(l[0].position.y, -0.5f, 1e-4);  // half of 4 * 0.5^2
  EXPECT_NEAR(w[0].size.x, 1, 1e-4);          // 0.5 x (1 -> 3 at half its life)
  EXPECT_NEAR(w[0].color.a, 0.5f, 1e-4);
  EXPECT_NEAR(w[0].color.r, 0.5f, 1e-4);
  EXPECT_EQ(w[0].sprite, "spark");
  EXPECT_EQ(w[0].sortingLayer, 2);
  EXPECT_EQ(w[0].sortingOrder, 7);
}

TEST(ParticleRandom, ASeedReplaysASystemExactly) {
  auto run = [](uint64_t seed) {
    // Seeded before the system exists, so that every draw it makes follows from the seed. The run
    // with seed 6 guards against a system that ignores the generator, which would also pass the
    // equality check.
    rng().seed(seed);
    Sparks f([](ParticleSystem& p) {
      p.rate = 30;
      p.looping = true;
      p.lifetimeMin = 0.2f;
      p.lifetimeMax = 1.5f;
      p.speedMin = 0.5f;
      p.speedMax = 3;
      p.sizeMin = 0.1f;
      p.sizeMax = 0.4f;
      p.rotationSpeedMin = -90;
      p.rotationSpeedMax = 90;
      p.gravity = {0, -2};
    });
    f.step(90, 1.0 / 60);
    std::vector<float> out;
    for (const SpriteQuad& q : f.draw())
      out.insert(out.end(), {q.position.x, q.position.y, q.size.x, q.rotationDeg});
    return out;
  };
  auto a = run(5), b = run(5), c = run(6);
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
}

}  // namespace
}  // namespace bz
