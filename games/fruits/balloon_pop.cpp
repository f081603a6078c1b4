#include "games/fruits/balloon_pop.h"

#include <algorithm>
#include <vector>

#include "games/fruits/fruitdetection.h"
#include "platform/audio_source.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/physics.h"

namespace bz {
namespace {

// The objects pressed in this frame, worked out once in the pointer phase, before any update can
// pop a balloon and uncover the one behind it.
class BalloonPresses : public Service {
 public:
  explicit BalloonPresses(Engine& engine) {
    engine.onPhase(Phase::Pointer, [this] { collect(); });
  }
  bool has(const GameObject& o) const {
    return std::find(pressed_.begin(), pressed_.end(), o.id()) != pressed_.end();
  }

 private:
  void collect() {
    pressed_.clear();
    Input& in = Input::get();
    Camera* cam = Camera::main();
    if (!cam) return;
    bool touched = false;
    for (const Touch& t : in.touches()) {
      if (t.phase != TouchPhase::Began) continue;
      touched = true;
      pick(*cam, t.position);
    }
    if (!touched && in.pointerPressed()) pick(*cam, in.pointerPosition());
  }
  void pick(Camera& cam, Vec2 screen) {
    if (Collider2D* c = Physics::get().overlapPoint(cam.screenToWorld(screen).xy()))
      pressed_.push_back(c->obj().id());
  }
  std::vector<Id> pressed_;
};

}  // namespace

BZ_REGISTER(balloonPop) { c.field("index", &balloonPop::index); }

bool balloonPop::pressedThisFrame(const GameObject& o) {
  Engine* e = Engine::current();
  auto* presses = e ? e->findService<BalloonPresses>() : nullptr;
  return presses && presses->has(o);
}

void balloonPop::awake() {
  if (Engine* e = Engine::current()) e->service<BalloonPresses>();
}

void balloonPop::update() {
  auto* col = obj().get<Collider2D>();
  // A popped balloon's collider is off: a second finger on it in the same frame reaches nothing.
  if (!col || !col->enabled() || !pressedThisFrame(obj())) return;
  pop();
}

void balloonPop::pop() {
  if (Fruitdetection* game = Fruitdetection::Instance.get()) {
    game->FillBar(&obj(), index);
  } else {
    log(obj().path() + ": balloonPop: no Fruitdetection in the scene; the balloon has no bar to fill");
    if (auto* col = obj().get<Collider2D>()) col->setEnabled(false);
  }
  if (auto* src = obj().get<AudioSource>()) src->play();
  if (Engine* e = Engine::current())
    if (GameObject* hand = e->find("hand")) hand->setActive(false);
}

}  // namespace bz
