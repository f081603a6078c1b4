#include "kit/target_pos.h"

namespace bz {

BZ_REGISTER(TargetPos) { c.field("posTarget", &TargetPos::posTarget); }

void TargetPos::update() {
  if (posTarget) obj().setPosition(posTarget->position());
}

}  // namespace bz
