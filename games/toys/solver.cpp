// The sorting games' autoplaying child: each piece of a turn onto the box or outline of its kind.
#include "games/toys/match_shape_collision.h"
#include "games/toys/toy_collision.h"
#include "kit/autoplay.h"

namespace bz {

BZ_SOLVER(toys) {
  registerSolver("toys", dragDropSolver(targetsWithField("ToyCollision", "msg")));
  registerSolver("shapes", dragDropSolver(targetsWithField("MatchShapeCollision", "msg")));
}

}  // namespace bz
