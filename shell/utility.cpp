/*
 * Answers touch questions for buttons by combining the input state, the main camera and the 2D
 * physics query. pressTest is the combined entry: it checks the count, reads the phase, then asks
 * isClicked_2D, stopping at the first failure.
 */
#include "shell/utility.h"

#include "platform/camera.h"
#include "platform/physics.h"

namespace bz {

bool Utility::status = false;
TouchPhase Utility::touchPhase = TouchPhase::Began;
Vec2 Utility::vector2D_getPositonVector2{0, 0};

namespace {
// Without a main camera it returns false and leaves `out` unset, so callers use the point only on
// true.
bool toWorld(Vec2 screen, Vec2& out) {
  Camera* cam = Camera::main();
  if (!cam) return false;
  out = cam->screenToWorld(screen).xy();
  return true;
}
}  // namespace

TouchPhase Utility::getTouched_Phase2D(int touchedIndex) {
  touchPhase = Input::get().touch(touchedIndex).phase;
  return touchPhase;
}

bool Utility::isClicked_2D(const Collider2D* collider2D) {
  // Cleared first, so a condition that fails below yields false and not the previous answer.
  status = false;
  Input& in = Input::get();
  if (in.touchCount() == 1 && in.touch(0).phase == TouchPhase::Began) {
    Vec2 p;
    // The null test keeps a query that finds nothing from matching a null `collider2D`.
    if (collider2D && toWorld(in.touch(0).position, p)) status = Physics::get().overlapPoint(p) == collider2D;
  }
  return status;
}

Vec2 Utility::getPositionVector2() {
  Input& in = Input::get();
  Vec2 p;
  if (in.touchCount() == 1 && toWorld(in.touch(0).position, p)) vector2D_getPositonVector2 = p;
  return vector2D_getPositonVector2;
}

bool Utility::pressTest(const Collider2D* collider) {
  // With two fingers down and touch 0 just begun, the first two tests pass but isClicked_2D still
  // says false, as it wants exactly one touch.
  return Input::get().touchCount() > 0 && getTouched_Phase2D(0) == TouchPhase::Began &&
         isClicked_2D(collider);
}

// Utility is not a behaviour; this stand-in (abstract, so no scene can add one) gives its
// statics a class name for print/expect.
struct UtilityStatics : Behaviour {
  using Super = Behaviour;
  virtual void statics() = 0;
  static const ClassInfo* staticClass() {
    static const ClassInfo* info =
        registerClass<UtilityStatics>("Utility", [](ClassBuilder<UtilityStatics>& c) {
          c.staticField("status", &Utility::status);
          c.staticField("touchPhase", &Utility::touchPhase);
          c.staticField("vector2D_getPositonVector2", &Utility::vector2D_getPositonVector2);
        });
    return info;
  }
  const ClassInfo* classInfo() const override { return staticClass(); }
};

namespace {
// Its initialiser registers the class at program start; the local static in staticClass() keeps
// that to one registration.
[[maybe_unused]] const ClassInfo* g_utilityClass = UtilityStatics::staticClass();
}

}  // namespace bz
