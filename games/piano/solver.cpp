// Autoplay for the piano and the dance floor: a child plays little tunes with one finger and
// with two, taps and slides, tries the friends' buttons now and then, and ends by tapping the
// star that brings the reward. Neither scene ends by itself; the reward is their level clear.

#include "games/piano/piano_controller.h"
#include "games/piano/play_sound_paino.h"
#include "kit/autoplay.h"
#include "platform/camera.h"
#include "platform/input.h"
#include "platform/random.h"

namespace bz {
namespace {

void pianoSolverWalk(GameObject* o, std::vector<GameObject*>& tiles, std::vector<GameObject*>& buttons,
                     GameObject*& star) {
  if (!o->activeInHierarchy()) return;
  if (o->compareTag("tile")) tiles.push_back(o);
  if (o->get<PianoController>()) buttons.push_back(o);
  if (auto* prop = o->get<PlaySound_Paino>(); prop && prop->obj && holdsLevelClear(*prop->obj)) star = o;
  for (auto& c : o->children()) pianoSolverWalk(c.get(), tiles, buttons, star);
}

Vec2 pianoSolverCentre(GameObject* o) {
  if (auto* col = o->get<Collider2D>()) {
    Rect b = col->bounds();
    return {b.x + b.w / 2, b.y + b.h * rng().value(0.25f, 0.6f)};
  }
  return o->position().xy();
}

// No finger without a camera to aim it.
void pianoSolverFeed(Engine& e, int finger, RawTouch::Kind kind, Vec2 world) {
  if (Camera::main()) feedTouch(e, finger, kind, world);
}

class PianoSolver : public Solver {
 public:
  explicit PianoSolver(int phrases) : phrases_(phrases) {}

  bool step(Player& p) override {
    Engine& e = p.engine();
    std::vector<GameObject*> tiles, buttons;
    GameObject* star = nullptr;
    for (GameObject* r : e.roots()) pianoSolverWalk(r, tiles, buttons, star);
    if (tiles.empty()) {
      waiting_ = "tiles (objects tagged \"tile\") to play";
      return false;
    }
    if (played_ >= phrases_) {
      if (!star) {
        waiting_ = "a PlaySound_Paino prop that shows the reward (a LevelClear or LevelClear_p)";
        return false;
      }
      waiting_ = "the reward of " + star->path();
      p.tap(pianoSolverCentre(star));
      p.wait(0.5);
      return true;
    }
    ++played_;
    const int kind = rng().range(0, 4);
    if (kind == 3 && !buttons.empty()) {
      p.tap(pianoSolverCentre(buttons[size_t(rng().range(0, int(buttons.size())))]));
      p.wait(rng().value(0.6f, 1.2f));
    } else if (kind == 2 && tiles.size() >= 2) {
      twoFingers(p, tiles);
    } else if (kind == 1) {
      slide(p, tiles);
    } else {
      for (int n = rng().range(3, 7); n > 0; --n) {
        p.tap(pianoSolverCentre(tiles[size_t(rng().range(0, int(tiles.size())))]));
        p.wait(rng().value(0.15f, 0.4f));
      }
    }
    return true;
  }

  std::string waitingFor() const override { return waiting_; }

 private:
  // A sweep along the keys, one finger, tile to tile.
  void slide(Player& p, const std::vector<GameObject*>& tiles) {
    Engine& e = p.engine();
    size_t from = size_t(rng().range(0, int(tiles.size()))), to = size_t(rng().range(0, int(tiles.size())));
    Vec2 a = pianoSolverCentre(tiles[from]), b = pianoSolverCentre(tiles[to]);
    pianoSolverFeed(e, 0, RawTouch::Down, a);
    p.wait(0.1);
    const int steps = 12 + rng().range(0, 12);
    for (int s = 1; s <= steps; ++s) {
      pianoSolverFeed(e, 0, RawTouch::Move, a + (b - a) * (float(s) / float(steps)));
      p.wait(0);
    }
    pianoSolverFeed(e, 0, RawTouch::Up, b);
    p.wait(rng().value(0.2f, 0.5f));
  }

  // Two fingers, each on its own tile, down together and lifted one after the other.
  void twoFingers(Player& p, const std::vector<GameObject*>& tiles) {
    Engine& e = p.engine();
    size_t i = size_t(rng().range(0, int(tiles.size())));
    size_t j = (i + 1 + size_t(rng().range(0, int(tiles.size()) - 1))) % tiles.size();
    Vec2 a = pianoSolverCentre(tiles[i]), b = pianoSolverCentre(tiles[j]);
    pianoSolverFeed(e, 0, RawTouch::Down, a);
    pianoSolverFeed(e, 1, RawTouch::Down, b);
    p.wait(rng().value(0.3f, 0.8f));
    pianoSolverFeed(e, 0, RawTouch::Up, a);
    p.wait(rng().value(0.1f, 0.4f));
    pianoSolverFeed(e, 1, RawTouch::Up, b);
    p.wait(rng().value(0.2f, 0.5f));
  }

  int phrases_;
  int played_ = 0;
  std::string waiting_ = "a move to make";
};

}  // namespace

BZ_SOLVER(piano) {
  registerSolver("piano", [] { return std::unique_ptr<Solver>(new PianoSolver(10)); });
  registerSolver("dance scene", [] { return std::unique_ptr<Solver>(new PianoSolver(8)); });
}

}  // namespace bz
