/*
 * Reads the pools from scene JSON, fills a queue of inactive copies per kind at start, and lends
 * them out in rotation. A copy goes to the back of its queue as it is handed out, so callers give
 * nothing back: a popped or departed copy just waits there for its next turn. SpawnfromPool
 * therefore has to undo whatever a pop switched off.
 */
#include "games/fruits/pooling_furits.h"

#include "games/fruits/object_copy.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/sprite.h"

namespace bz {

Ref<PoolingFurits> PoolingFurits::Instance;

json Codec<Pool>::toJson(const Pool& p) {
  return {{"tag", p.tag}, {"prefeb", Codec<ObjRef>::toJson(p.prefeb)}, {"size", p.size}};
}

// Keys left out keep the value p already has; the pointer follows the key being read and is put
// back for the caller at the end.
void Codec<Pool>::fromJson(const json& j, Pool& p, LoadContext& c) {
  if (!j.is_object())
    c.fail("expected {\"tag\": ..., \"prefeb\": ..., \"size\": ...}, got " + jsonTypeName(j));
  const std::string base = c.pointer;
  for (auto it = j.begin(); it != j.end(); ++it) {
    c.pointer = base + "/" + it.key();
    if (it.key() == "tag") {
      Codec<std::string>::fromJson(*it, p.tag, c);
    } else if (it.key() == "prefeb") {
      Codec<ObjRef>::fromJson(*it, p.prefeb, c);
    } else if (it.key() == "size") {
      Codec<int>::fromJson(*it, p.size, c);
      if (p.size < 0) c.fail("size must be 0 or more, got " + std::to_string(p.size));
    } else {
      c.fail("unknown key \"" + it.key() + "\" (a pool has tag, prefeb and size)");
    }
  }
  c.pointer = base;
}

BZ_REGISTER(PoolingFurits) {
  c.field("pools", &PoolingFurits::pools);
  c.staticField("Instance", &PoolingFurits::Instance);
}

void PoolingFurits::awake() { Instance = this; }

void PoolingFurits::start() {
  Engine* engine = Engine::current();
  if (!engine) return;
  for (const Pool& p : pools) {
    if (!p.prefeb) {
      log(obj().path() + ": PoolingFurits: the pool \"" + p.tag +
          "\" has no prefeb; that kind spawns nothing");
      continue;
    }
    std::deque<ObjRef> queue;
    for (int i = 0; i < p.size; ++i) {
      GameObject* copy =
          copyObject(*engine, *p.prefeb, &obj(), p.prefeb->name() + " " + std::to_string(i + 1));
      // The copies made before the failure still serve; with none, the queue is empty and
      // SpawnfromPool returns null for this kind.
      if (!copy) break;
      copy->setActive(false);
      queue.push_back(copy);
    }
    poolDictionary[p.tag] = std::move(queue);
  }
}

GameObject* PoolingFurits::SpawnfromPool(const std::string& tag, Vec3 position, float quaternion) {
  auto it = poolDictionary.find(tag);
  if (it == poolDictionary.end()) return nullptr;
  std::deque<ObjRef>& queue = it->second;
  // A copy gone with a scene change or destroyed by hand is dropped rather than handed out.
  while (!queue.empty() && !queue.front()) queue.pop_front();
  if (queue.empty()) return nullptr;
  GameObject* o = queue.front().get();
  queue.pop_front();
  o->setActive(true);
  if (auto* sr = o->get<SpriteRenderer>()) {
    sr->setEnabled(true);
  } else if (GameObject* look = o->child(1)) {
    look->setActive(true);
  }
  if (auto* col = o->get<Collider2D>()) col->setEnabled(true);
  o->setLocalPosition(position);
  o->setLocalRotation(quaternion);
  // With two copies A and B the third call gets A again, even if it is still in play: it then
  // jumps back to a spawn point.
  queue.push_back(o);
  return o;
}

}  // namespace bz
