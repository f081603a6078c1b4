// Deals a set of objects out over their places at random. The places (and, for objects that
// carry a MoveTweenHelper, that helper's EndPoint) are recorded once, when the behaviour is
// created; each RePositon() shuffles the objects and gives object i place i, together with the
// end point of that place, restarting its move.
//
// `reshuffle` is the one list shuffle of the games: for each index i, swap item i with the item
// at a random index in [i, count), every draw through rng().
#pragma once

#include <vector>

#include "platform/registry.h"

namespace bz {

class ThreeRandomMove : public Behaviour {
  BZ_BEHAVIOUR(ThreeRandomMove, Behaviour)
 public:
  std::vector<ObjRef> objMove;
  std::vector<Vec3> pos;           // the recorded places
  std::vector<Vec3> moveposTween;  // the recorded end points of the objects' moves
  bool hasIntance = false;         // publish this one as `instance`
  static Ref<ThreeRandomMove> instance;

  void RePositon();

  template <typename T>
  static void reshuffle(std::vector<T>& data) {
    const int n = int(data.size());
    for (int i = 0; i < n; ++i) {
      const int j = reshuffleIndex(i, n);
      if (j != i) std::swap(data[size_t(i)], data[size_t(j)]);
    }
  }

 protected:
  void awake() override;

 private:
  static int reshuffleIndex(int from, int count);
  bool recorded_ = false;
};

}  // namespace bz
