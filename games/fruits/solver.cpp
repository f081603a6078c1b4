// Autoplay for the fruit and balloon games. The fruit player keeps one finger on the basket and
// slides it under the fruit that will land next; the balloon player taps the balloons it can see,
// those whose bar still has room first.
#include <algorithm>
#include <cmath>
#include <limits>

#include "games/fruits/fruitdetection.h"
#include "games/fruits/pooling_furits.h"
#include "kit/autoplay.h"
#include "platform/camera.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/random.h"

namespace bz {
namespace {

bool fruitsBarFull(const Fruitdetection& game, int bar) {
  GameObject* b = game.bar(bar);
  return !b || b->localPosition().y >= Fruitdetection::kFullFrom;
}

// Copies out in play that can still be taken: shown (their collider on) and on their way.
std::vector<GameObject*> fruitsCatchable() {
  std::vector<GameObject*> out;
  PoolingFurits* pool = PoolingFurits::Instance.get();
  if (!pool) return out;
  for (auto& c : pool->gameObject()->children()) {
    auto* col = c->get<Collider2D>();
    if (c->activeInHierarchy() && col && col->enabled()) out.push_back(c.get());
  }
  return out;
}

// No finger without a camera to aim it.
void fruitsFeedFinger(Engine& e, RawTouch::Kind kind, Vec2 world) {
  if (Camera::main()) feedTouch(e, 0, kind, world);
}

class FruitsCatchSolver : public Solver {
 public:
  ~FruitsCatchSolver() override {
    if (Engine* e = Engine::current(); e && down_) fruitsFeedFinger(*e, RawTouch::Up, finger_);
  }

  bool step(Player& p) override {
    Engine& e = p.engine();
    Fruitdetection* game = Fruitdetection::Instance.get();
    GameObject* basket = game ? game->gameObject() : nullptr;
    if (!basket || !basket->activeInHierarchy()) {
      waiting_ = "the catcher (a Fruitdetection) in the scene";
      return false;
    }
    if (game->tags.empty()) {  // every kind has stopped: the end is on its way
      if (down_) {
        fruitsFeedFinger(e, RawTouch::Up, finger_);
        down_ = false;
        p.wait(0);
        return true;
      }
      waiting_ = "the level clear after the last kind stopped";
      return false;
    }
    if (!down_) {
      grab_ = {rng().value(-0.4f, 0.4f), rng().value(-0.2f, 0.3f)};
      finger_ = basket->position().xy() + grab_;
      fruitsFeedFinger(e, RawTouch::Down, finger_);
      down_ = true;
      p.wait(rng().value(0.1f, 0.2f));
      return true;
    }
    GameObject* next = nextToLand(*game, basket->position().y);
    waiting_ = next ? "the basket to reach " + next->path() : "a fruit to come out";
    const float aim = (next ? next->position().x : basket->position().x) + grab_.x;
    // A child's hand: quick over a long way, slowing down as the basket gets under the fruit.
    const float dt = float(e.deltaTime());
    const float gap = aim - finger_.x;
    const float speed = std::min(9.0f, 2.0f + std::fabs(gap) * 5.0f);
    finger_.x += std::clamp(gap, -speed * dt, speed * dt);
    fruitsFeedFinger(e, RawTouch::Move, finger_);
    p.wait(0);
    return true;
  }

  std::string waitingFor() const override { return waiting_; }

 private:
  // The catchable fruit that reaches the basket first, those of kinds still filling before the
  // others.
  static GameObject* nextToLand(const Fruitdetection& game, float basketY) {
    GameObject* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (GameObject* f : fruitsCatchable()) {
      const float above = f->position().y - basketY;
      if (above < 0.2f) continue;  // past the rim already
      const float score = above + (fruitsBarFull(game, Fruitdetection::barOf(f->tag())) ? 100.0f : 0.0f);
      if (score < bestScore) {
        bestScore = score;
        best = f;
      }
    }
    return best;
  }

  bool down_ = false;
  Vec2 finger_, grab_;
  std::string waiting_ = "a fruit to come out";
};

class BalloonsTapSolver : public Solver {
 public:
  bool step(Player& p) override {
    Fruitdetection* game = Fruitdetection::Instance.get();
    if (!game) {
      waiting_ = "the game (a Fruitdetection) in the scene";
      return false;
    }
    const Rect v = cameraView();
    GameObject* pick = nullptr;
    Vec2 at;
    bool pickNeeded = false;
    for (GameObject* b : fruitsCatchable()) {
      auto* col = b->get<Collider2D>();
      const Rect box = col->bounds();
      const Vec2 c{box.x + box.w / 2, box.y + box.h / 2};
      // Well inside the screen, where a child sees the whole balloon, and clear of the board.
      if (c.x < v.x + 0.8f || c.x > v.x + v.w - 0.8f || c.y < v.y + 1.2f || c.y > v.y + v.h - 1.2f) continue;
      if (Physics::get().overlapPoint(c) != col) continue;  // behind another balloon
      const bool needed = !fruitsBarFull(*game, Fruitdetection::barOf(b->tag()));
      if (!pick || (needed && !pickNeeded) || (needed == pickNeeded && c.y > at.y)) {
        pick = b;
        at = c;
        pickNeeded = needed;
      }
    }
    if (!pick) {
      waiting_ = game->tags.empty() ? "the level clear after the last kind stopped" : "a balloon in reach";
      return false;
    }
    waiting_ = "the pop of " + pick->path();
    p.tap(at + Vec2{rng().value(-0.2f, 0.2f), rng().value(-0.2f, 0.2f)});
    p.wait(rng().value(0.25f, 0.6f));
    return true;
  }

  std::string waitingFor() const override { return waiting_; }

 private:
  std::string waiting_ = "a balloon in reach";
};

}  // namespace

BZ_SOLVER(fruits) {
  registerSolver("fruits", [] { return std::unique_ptr<Solver>(new FruitsCatchSolver); });
  registerSolver("balloons", [] { return std::unique_ptr<Solver>(new BalloonsTapSolver); });
}

}  // namespace bz
