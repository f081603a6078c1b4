// Moving objects between parents: world transform kept, cycles refused, and an object outside
// any scene never freed under its caller.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/log.h"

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
  std::vector<std::string> logs;
  EventSink old = setEventSink([&](const std::string& ev, nlohmann::json f) {
    if (ev == "log") logs.push_back(f.value("text", ""));
  });
  setLogToStderr(false);
  {
    GameObject root("Root");
    auto owned = std::make_unique<GameObject>("Child");
    GameObject* child = owned.get();
    root.attachChild(std::move(owned));

    child->setParent(nullptr);  // nothing would own it as a root
    EXPECT_EQ(child->parent(), &root);
    EXPECT_EQ(root.child(0), child);
    EXPECT_EQ(child->name(), "Child");
  }
  setLogToStderr(true);
  setEventSink(old);
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_NE(logs[0].find("Child"), std::string::npos) << logs[0];
}

}  // namespace bz
