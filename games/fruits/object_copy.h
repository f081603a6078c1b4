// Copies of a scene object made while the scene runs: the pool of the fruit and balloon games
// makes its ready copies from an object of its own scene, not from a template file.
#pragma once

#include <string>

#include "platform/object.h"

namespace bz {

class Engine;

// A copy of `original` and its whole subtree under `parent`, inactive: its behaviours wake when
// it is first activated. Names, tags, transforms, active flags of the children, enabled flags and
// every registered field are copied; a reference into the original's subtree points at the
// matching object of the copy, any other reference stays where it was. Returns nullptr, after a
// log line naming what could not be copied, when a field does not take its own value back.
GameObject* copyObject(Engine& engine, const GameObject& original, GameObject* parent,
                       const std::string& name);

}  // namespace bz
