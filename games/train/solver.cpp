// The train's autoplaying child. At the loading stop it drags each waiting item onto the wagon
// slot of its kind; at a station, the item of the station's kind from the train onto the home.
// Only what the camera shows counts (the other stations are further along the track), and it
// waits while the train travels and while items hop into place.
#include <sstream>
#include <vector>

#include "games/train/train_anim_handler.h"
#include "games/train/train_collision.h"
#include "games/train/train_home_collision.h"
#include "kit/autoplay.h"
#include "kit/draging.h"
#include "platform/camera.h"
#include "platform/physics.h"
#include "platform/random.h"
#include "platform/tween.h"

namespace bz {
namespace {

Rect trainView() {
  Camera* cam = Camera::main();
  if (!cam) return {-9.6f, -5.4f, 19.2f, 10.8f};
  Vec3 lo = cam->viewportToWorld({0, 0}), hi = cam->viewportToWorld({1, 1});
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

Vec2 trainCentreOf(const GameObject& o) {
  if (auto* c = o.get<Collider2D>()) {
    Rect b = c->bounds();
    return {b.x + b.w / 2, b.y + b.h / 2};
  }
  return o.position().xy();
}

struct TrainSpot {
  GameObject* object;
  std::string label;
};

void collectTrainSpots(GameObject* o, std::vector<TrainSpot>& out, const Rect& seen) {
  if (!o->activeInHierarchy()) return;
  std::string label;
  bool target = false;
  if (auto* slot = o->get<trainCollision>(); slot && slot->enabled()) {
    label = slot->msg;
    target = true;
  } else if (auto* home = o->get<TrainHomeCollision>(); home && home->enabled()) {
    label = home->msg;
    target = true;
  }
  if (target && seen.contains(trainCentreOf(*o))) out.push_back({o, label});
  for (auto& c : o->children()) collectTrainSpots(c.get(), out, seen);
}

class TrainSolver : public Solver {
 public:
  bool step(Player& p) override {
    Engine& e = p.engine();
    TrainAnimHandler* driver = TrainAnimHandler::instance.get();
    if (!driver) {
      waiting_ = "the train driver (a TrainAnimHandler) of the scene";
      return false;
    }
    if (travelling(*driver)) {
      waiting_ = "the train to arrive";
      return false;
    }
    const Rect seen = trainView();
    std::vector<TrainSpot> spots;
    for (GameObject* r : e.roots()) collectTrainSpots(r, spots, seen);
    struct Move {
      Draging* piece;
      GameObject* target;
    };
    std::vector<Move> moves;
    int resting = 0;
    for (Draging* d : allPieces(e)) {
      if (!pieceAtRest(*d) || !seen.contains(d->gameObject()->position().xy())) continue;
      ++resting;
      for (const TrainSpot& s : spots)
        if (s.label == d->msg) {
          moves.push_back({d, s.object});
          break;
        }
    }
    if (moves.empty()) {
      std::ostringstream w;
      w << "an item in view whose kind matches a wagon slot or station home in view (" << resting
        << " items at rest, " << spots.size() << " slots and homes)";
      waiting_ = w.str();
      return false;
    }
    const Move& m = moves[size_t(rng().range(0, int(moves.size())))];
    p.dragPiece(*m.piece, trainCentreOf(*m.target));
    p.settle();
    return true;
  }

  std::string waitingFor() const override { return waiting_; }

 private:
  static bool travelling(const TrainAnimHandler& d) {
    return (d.targetMove && tweens().isTweening(d.targetMove.get())) ||
           (d.trainFirst && tweens().isTweening(d.trainFirst.get()));
  }

  std::string waiting_ = "a move to make";
};

}  // namespace

BZ_SOLVER(train) {
  registerSolver("train", [] { return std::unique_ptr<Solver>(new TrainSolver); });
}

}  // namespace bz
