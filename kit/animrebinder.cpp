/*
 * Schedules one delayed instantiation, with showlevel registered as an op so invoke finds it by
 * name.
 */
#include "kit/animrebinder.h"

#include "platform/engine.h"

namespace bz {

BZ_REGISTER(animrebinder) { c.op("showlevel", &animrebinder::showlevel); }

void animrebinder::start() { invoke("showlevel", 0.2); }

void animrebinder::showlevel() { Engine::current()->instantiate("Canvas"); }

}  // namespace bz
