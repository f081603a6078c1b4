// The pool of ready-made fruits (or balloons): on its first frame every kind gets `size`
// inactive copies of its template object, made under the pool's own object, and from then on
// play takes them in turn, so nothing is created while a level is played.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace bz {

// One kind of the pool, as a scene file writes it: {"tag": "apple", "prefeb": "/Prefabs/Apple",
// "size": 5}.
struct Pool {
  std::string tag;  // the kind; the same string as in the spawner's tags
  ObjRef prefeb;    // the object copied (kept inactive in the scene)
  int size = 0;     // number of copies
};

template <>
struct Codec<Pool> {
  static const char* type() { return "pool"; }
  static json toJson(const Pool& p);
  static void fromJson(const json& j, Pool& p, LoadContext& c);
};

class PoolingFurits : public Behaviour {
  BZ_BEHAVIOUR(PoolingFurits, Behaviour)
 public:
  std::vector<Pool> pools;
  // Built on the first frame: the copies of each kind, next to be used at the front.
  std::map<std::string, std::deque<ObjRef>> poolDictionary;

  static Ref<PoolingFurits> Instance;

  // Activates the next copy of the kind at `position` (local to the pool's object) turned by
  // `quaternion` degrees about z, shown and catchable, and puts it at the back of its queue.
  // nullptr when the kind has no pool.
  GameObject* SpawnfromPool(const std::string& tag, Vec3 position, float quaternion);

 protected:
  void awake() override;
  void start() override;
};

}  // namespace bz
