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
#include "platform/tween.h"

namespace bz {
namespace {

Vec2 trainCentreOf(const GameObject& o) {
  if (auto* c = o.get<Collider2D>()) {
    Rect b = c->bounds();
    return {b.x + b.w / 2, b.y + b.h / 2};
  }
  return o.position().xy();
}

void collectTrainSpots(GameObject* o, std::vector<DropSpot>& out, const Rect& seen) {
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
    const Rect seen = cameraView();
    std::vector<DropSpot> spots;
    for (GameObject* r : e.roots()) collectTrainSpots(r, spots, seen);
    DropMove m = pickDropMove(
        e, spots, [&](const Draging& d) { return seen.contains(d.gameObject()->position().xy()); });
    if (!m.piece) {
      std::ostringstream w;
      w << "an item in view whose kind matches a wagon slot or station home in view (" << m.resting
        << " items at rest, " << spots.size() << " slots and homes)";
      waiting_ = w.str();
      return false;
    }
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
