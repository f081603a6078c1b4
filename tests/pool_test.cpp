// Object and behaviour memory (the pools) and the update step's runs of one class.
#include "platform/pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/registry.h"

#if defined(__SANITIZE_ADDRESS__)
#define BZ_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BZ_TEST_ASAN 1
#endif
#endif
#ifdef BZ_TEST_ASAN
constexpr bool kReuseAtOnce = false;  // freed blocks wait in a quarantine first
#else
constexpr bool kReuseAtOnce = true;
#endif

namespace bz {

std::vector<std::string> g_runTrace;

class RunMover : public Behaviour {
  BZ_BEHAVIOUR(RunMover, Behaviour)
 public:
  std::string tag;
  bool fail = false;
  std::function<void(RunMover&)> then;

 protected:
  void update() override {
    g_runTrace.push_back(tag);
    if (fail) throw std::runtime_error("broken on purpose");
    if (then) then(*this);
  }
};
BZ_REGISTER(RunMover) {}

// No update() of its own: never visited by the update step.
class RunStill : public Behaviour {
  BZ_BEHAVIOUR(RunStill, Behaviour)
};
BZ_REGISTER(RunStill) {}

// Not registered on its own: it shares RunMover's class entry but has its own update().
class RunMoverVariant : public RunMover {
 protected:
  void update() override { g_runTrace.push_back(tag + "'"); }
};

namespace {

TEST(Pool, BlocksComeInAddressOrderAndFreedOnesLowestFirst) {
  // A size nothing else of this kind uses.
  const PoolKind kind = PoolKind::ObjectParts;
  const size_t size = 1000, stride = 1008;
  size_t liveBefore = poolLiveBlocks();
  std::vector<char*> b;
  for (int i = 0; i < 6; ++i) b.push_back(static_cast<char*>(poolAllocate(kind, size)));
  for (int i = 1; i < 6; ++i) EXPECT_EQ(b[i], b[i - 1] + stride) << i;
  EXPECT_EQ(poolLiveBlocks(), liveBefore + 6);
  for (int i : {4, 1, 3}) poolRelease(kind, b[i], size);
  if (kReuseAtOnce) {
    for (int i : {1, 3, 4}) EXPECT_EQ(poolAllocate(kind, size), b[i]) << i;
  } else {
    for (int i : {1, 3, 4}) b[i] = static_cast<char*>(poolAllocate(kind, size));
  }
  for (char* p : b) poolRelease(kind, p, size);
  EXPECT_EQ(poolLiveBlocks(), liveBefore);
}

TEST(Pool, ReusedMemoryNeverRevivesAHandle) {
  setLogToStderr(false);
  Engine engine;
  GameObject* first = engine.createObject("first");
  RunMover* firstMover = first->add<RunMover>();
  ObjRef objRef = first;
  Ref<RunMover> moverRef = firstMover;
  EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 64, 0u);  // an object is one cache line
  engine.destroy(first);
  engine.frame();  // the end of the frame frees it
  GameObject* second = engine.createObject("second");
  RunMover* secondMover = second->add<RunMover>();
  if (kReuseAtOnce) {
    EXPECT_EQ(static_cast<void*>(second), static_cast<void*>(first));
    EXPECT_EQ(static_cast<void*>(secondMover), static_cast<void*>(firstMover));
  }
  EXPECT_FALSE(objRef);
  EXPECT_FALSE(moverRef);
  EXPECT_EQ(ObjRef(second).get(), second);
  EXPECT_EQ(Ref<RunMover>(secondMover).get(), secondMover);
}

TEST(UpdateRuns, CreationOrderAcrossClassesWithEveryBehaviourTestedAtItsTurn) {
  setLogToStderr(false);
  g_runTrace.clear();
  Engine engine;
  auto add = [&](const std::string& tag) {
    auto* m = engine.createObject(tag)->add<RunMover>();
    m->tag = tag;
    return m;
  };
  RunMover* a = add("a");
  RunMover* b = add("b");
  engine.createObject("still")->add<RunStill>();
  auto* variant = engine.createObject("v")->add<RunMoverVariant>();
  variant->tag = "v";
  add("c");
  RunMover* broken = add("x");
  broken->fail = true;
  RunMover* d = add("d");
  engine.frame();
  EXPECT_EQ(g_runTrace, (std::vector<std::string>{"a", "b", "v'", "c", "x", "d"}));
  EXPECT_TRUE(engine.hadCrash());  // the throw is reported, the rest of the run goes on

  // In a's update: b is switched off (skipped at its turn), d is destroyed (no further hooks),
  // and a new mover joins at the end of the last run (its first update is next frame).
  broken->fail = false;
  a->then = [&](RunMover& self) {
    b->setEnabled(false);
    engine.destroy(&d->obj());
    add("late");
    self.then = nullptr;
  };
  g_runTrace.clear();
  engine.frame();
  EXPECT_EQ(g_runTrace, (std::vector<std::string>{"a", "v'", "c", "x"}));
  g_runTrace.clear();
  b->setEnabled(true);
  engine.frame();
  EXPECT_EQ(g_runTrace, (std::vector<std::string>{"a", "b", "v'", "c", "x", "late"}));
}

}  // namespace
}  // namespace bz
