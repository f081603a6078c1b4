// The hit test the keyboards share: a touch's screen point through the main camera, then the
// collider there (a zero-length ray cast is a point query).
#pragma once

#include "platform/input.h"
#include "platform/math.h"

namespace bz {

class GameObject;

struct PianoHit {
  GameObject* object = nullptr;  // null: no collider under the finger (or no camera)
  Vec3 point;                    // world point of the touch, z 0
};

PianoHit pianoHitTest(const Touch& touch);

// The finger ids the keyboards play with; other fingers are ignored.
inline bool pianoFinger(const Touch& t) { return t.fingerId == 0 || t.fingerId == 1; }

}  // namespace bz
