// Autoplay for the lullabies: a child picks a lullaby, listens a little, picks another, lets one
// song run to its end so that the next starts by itself, and ends with the star's reward. The
// scene never ends by itself; the reward is its level clear.
#include "games/lullabies/lullabies_loop.h"
#include "games/piano/game_controller.h"
#include "games/piano/play_sound_paino.h"
#include "kit/autoplay.h"
#include "platform/physics.h"
#include "platform/random.h"

namespace bz {
namespace {

void lullabySolverWalk(GameObject* o, std::vector<GameObject*>& buttons, GameObject*& star) {
  if (!o->activeInHierarchy()) return;
  if (auto* b = o->get<PianoController>(); b && b->checkscene) buttons.push_back(o);
  if (auto* prop = o->get<PlaySound_Paino>(); prop && prop->obj && holdsLevelClear(*prop->obj)) star = o;
  for (auto& c : o->children()) lullabySolverWalk(c.get(), buttons, star);
}

Vec2 lullabySolverAt(GameObject* o) {
  if (auto* col = o->get<Collider2D>()) {
    Rect b = col->bounds();
    return {b.x + b.w * rng().value(0.3f, 0.7f), b.y + b.h * rng().value(0.3f, 0.7f)};
  }
  return o->position().xy();
}

class LullabiesSolver : public Solver {
 public:
  bool step(Player& p) override {
    std::vector<GameObject*> buttons;
    GameObject* star = nullptr;
    for (GameObject* r : p.engine().roots()) lullabySolverWalk(r, buttons, star);
    if (buttons.empty()) {
      waiting_ = "lullaby buttons (PianoController with checkscene)";
      return false;
    }
    switch (stage_) {
      case 0:
      case 1: {  // two picks of another lullaby, a few seconds of each
        GameObject* marked = GameController::tempsleepSceneObj.get();
        std::vector<GameObject*> others;
        for (GameObject* b : buttons)
          if (b != marked) others.push_back(b);
        if (others.empty()) others = buttons;
        p.tap(lullabySolverAt(others[size_t(rng().range(0, int(others.size())))]));
        p.wait(rng().value(3.0f, 6.0f));
        break;
      }
      case 2: {  // the song runs out and the next one follows by itself
        GameObject* marked = GameController::tempsleepSceneObj.get();
        waiting_ =
            "the next lullaby after the one of " + (marked ? marked->path() : std::string("no button"));
        p.waitFor([&] { return GameController::tempsleepSceneObj.get() != marked; }, 60);
        p.wait(rng().value(2.0f, 4.0f));
        break;
      }
      default:
        if (!star) {
          waiting_ = "a PlaySound_Paino prop that shows the reward (a LevelClear or LevelClear_p)";
          return false;
        }
        waiting_ = "the reward of " + star->path();
        p.tap(lullabySolverAt(star));
        p.wait(0.5);
        return true;
    }
    ++stage_;
    return true;
  }

  std::string waitingFor() const override { return waiting_; }

 private:
  int stage_ = 0;
  std::string waiting_ = "a move to make";
};

}  // namespace

BZ_SOLVER(lullabies) {
  registerSolver("lullabies", [] { return std::unique_ptr<Solver>(new LullabiesSolver); });
}

}  // namespace bz
