#include "games/fruits/object_copy.h"

#include <map>
#include <vector>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/registry.h"

namespace bz {
namespace {

// Field values travel as their scene-file JSON, so references come out as paths: a path that
// names an object of the original's subtree is sent to its counterpart in the copy.
class ObjectCopyResolver : public RefResolver {
 public:
  explicit ObjectCopyResolver(Engine& engine) : engine_(engine) {}
  void note(const GameObject& original, GameObject* copy) { inside_.emplace(original.path(), copy); }
  GameObject* resolve(const std::string& path, GameObject*) const override {
    auto it = inside_.find(path);
    return it != inside_.end() ? it->second : engine_.findPath(path);
  }

 private:
  Engine& engine_;
  std::map<std::string, GameObject*> inside_;  // first object of a path wins, as findPath does
};

void copyBehaviourFields(const Behaviour& from, Behaviour& to, LoadContext& ctx) {
  std::vector<const ClassInfo*> chain;
  for (const ClassInfo* c = from.classInfo(); c; c = c->parent) chain.push_back(c);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    for (const FieldInfo& f : (*it)->fields) {
      ctx.fieldName = f.name;
      f.write(&to, f.read(&from), ctx);
    }
  }
  ctx.fieldName.clear();
}

void copyObjectInto(Engine& engine, const GameObject& src, GameObject& dst, ObjectCopyResolver& refs,
                    LoadContext& ctx) {
  dst.setTag(src.tag());
  dst.setLocalPosition(src.localPosition());
  dst.setLocalRotation(src.localRotation());
  dst.setLocalScale(src.localScale());
  refs.note(src, &dst);
  for (const auto& b : src.behaviours()) {
    const ClassInfo* cls = b->classInfo();
    if (!cls->factory) continue;
    ctx.owner = &dst;
    ctx.objectPath = src.path();
    ctx.className = cls->name;
    Behaviour* made = dst.addBehaviour(cls->factory());
    made->setEnabled(b->enabled());
    copyBehaviourFields(*b, *made, ctx);
  }
  ctx.className.clear();
  for (const auto& c : src.children()) {
    GameObject* child = engine.createObject(c->name(), &dst);
    child->setActive(c->activeSelf());
    copyObjectInto(engine, *c, *child, refs, ctx);
  }
}

}  // namespace

GameObject* copyObject(Engine& engine, const GameObject& original, GameObject* parent,
                       const std::string& name) {
  GameObject* root = engine.createObject(name, parent);
  // Inactive before anything is added: no behaviour of the copy wakes while its fields are
  // still the defaults.
  root->setActive(false);
  ObjectCopyResolver refs(engine);
  LoadContext ctx;
  ctx.file = "copy of " + original.path();
  try {
    copyObjectInto(engine, original, *root, refs, ctx);
    for (auto& d : ctx.deferred) d.fn(refs, d.where, d.owner);
  } catch (const SceneError& e) {
    log(std::string("object not copied: ") + e.what());
    engine.destroy(root);
    return nullptr;
  }
  return root;
}

}  // namespace bz
