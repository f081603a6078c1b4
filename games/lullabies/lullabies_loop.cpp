/*
 * Each enable drops a wait still pending and starts a fresh one, so a picture shown again waits
 * its full `time`.
 */
#include "games/lullabies/lullabies_loop.h"

namespace bz {

BZ_REGISTER(LullabiesLoop) {
  c.field("nextLullaby", &LullabiesLoop::nextLullaby);
  c.field("time", &LullabiesLoop::time);
}

void LullabiesLoop::onEnable() {
  stopSequences();
  startSequence(GotoNext(time));
}

Task LullabiesLoop::GotoNext(double timer) {
  co_await wait(timer);
  if (nextLullaby) nextLullaby->GotoNextLullaby();
}

}  // namespace bz
