/*
 * Alternates tweens and waits in one endless sequence begun on the first frame.
 */
#include "kit/move_up_down.h"

namespace bz {

BZ_REGISTER(MoveUpDown) {
  c.field("movePos", &MoveUpDown::movePos);
  c.field("time", &MoveUpDown::time);
  c.field("delay", &MoveUpDown::delay);
  c.field("type", &MoveUpDown::type);
  c.field("intialpos", &MoveUpDown::intialpos);
}

void MoveUpDown::start() {
  intialpos = obj().localPosition();
  startSequence(bob());
}

Task MoveUpDown::bob() {
  for (;;) {
    tweens().moveLocal(&obj(), movePos, time * 0.5f).setEase(type);
    co_await wait(time * 0.5);
    tweens().moveLocal(&obj(), intialpos, time * 0.5f).setEase(type);
    // With time = 2 and delay = 1.5, the way back takes 1 s and the object then rests for 0.5 s.
    co_await wait(delay);
  }
}

}  // namespace bz
