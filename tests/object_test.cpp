// Moving objects between parents: world transform kept, cycles refused, and an object outside
// any scene never freed under its caller.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "tests/test_support.h"

namespace bz {

TEST(Reparenting, KeepsTheWorldTransformAndRefusesCycles) {
  Engine engine;
  GameObject* a = engine.createObject("A");
  GameObject* b = engine.createObject("B");
  a->setLocalPosition({2, 1, 0});
  a->setLocalScale({2, 2, 1});
  b->setLocalPosition({1, 1, 0});

  b->setParent(a);
  EXPECT_EQ(b->parent(), a);
  EXPECT_EQ(b->path(), "/A/B");
  EXPECT_FLOAT_EQ(b->position().x, 1);
  EXPECT_FLOAT_EQ(b->localPosition().x, -0.5f);
  EXPECT_FLOAT_EQ(b->lossyScale().x, 1);

  a->setParent(b);  // a cycle: nothing changes
  EXPECT_EQ(a->parent(), nullptr);
  EXPECT_EQ(b->parent(), a);

  b->setParent(nullptr);
  EXPECT_EQ(b->parent(), nullptr);
  EXPECT_EQ(b->path(), "/B");
  EXPECT_FLOAT_EQ(b->position().x, 1);
}

TEST(Reparenting, AnObjectOutsideAnySceneStaysWithItsParent) {
  test::LogCapture logs;
  GameObject root("Root");
  auto owned = std::make_unique<GameObject>("Child");
  GameObject* child = owned.get();
  root.attachChild(std::move(owned));

  child->setParent(nullptr);  // nothing would own it as a root
  EXPECT_EQ(child->parent(), &root);
  EXPECT_EQ(root.child(0), child);
  EXPECT_EQ(child->name(), "Child");
  ASSERT_EQ(logs.lines.size(), 1u) << logs.all();
  EXPECT_EQ(logs.count("Child"), 1) << logs.all();
}

}  // namespace bz
