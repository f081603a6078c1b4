// Touch functions shared by every button: the phase of a touch, whether a touch has just begun
// on a given 2D collider, and the single touch's world point. Each keeps its last result in a
// static that the next call overwrites (printable as Utility::status, Utility::touchPhase,
// Utility::vector2D_getPositonVector2); a caller uses a result right after the call.
#pragma once

#include "platform/input.h"
#include "platform/math.h"
#include "platform/registry.h"

namespace bz {

class Collider2D;

// Phases print as their numbers: began 0, moved 1, stationary 2, ended 3, cancelled 4.
template <>
struct Codec<TouchPhase> {
  static const char* type() { return "int"; }
  static json toJson(TouchPhase p) { return int(p); }
  static void fromJson(const json& j, TouchPhase& p, LoadContext& c) {
    int n = 0;
    Codec<int>::fromJson(j, n, c);
    if (n < 0 || n > 4) c.fail("a touch phase is 0 to 4");
    p = TouchPhase(n);
  }
};

class Utility {
 public:
  // Phase of the touch with that index this frame (an index at or past the touch count reads
  // as cancelled).
  static TouchPhase getTouched_Phase2D(int touchedIndex);
  // Exactly one touch is down, it has just begun, and the collider the physics finds at its
  // world point is `collider2D`. With overlapping colliders only the one the query returns counts.
  static bool isClicked_2D(const Collider2D* collider2D);
  // World point of the single touch; with any other touch count, the point stored last.
  static Vec2 getPositionVector2();

  // The press test of the buttons: a touch is down, touch 0 has just begun and isClicked_2D
  // holds for `collider`. True in exactly one frame per tap: the frame the finger lands.
  static bool pressTest(const Collider2D* collider);

 private:
  friend struct UtilityStatics;
  static bool status;
  static TouchPhase touchPhase;
  static Vec2 vector2D_getPositonVector2;
};

}  // namespace bz
