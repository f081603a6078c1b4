/*
 * A behaviour that logs the engine's callbacks and plays a small script taken from its fields.
 * start() begins an asynchronous load held back from activation and launches the timed sequence;
 * update() then follows the load and releases it once `releaseAt` is reached. The callbacks go
 * through hook() and can be silenced, while pings, progress and steps are logged regardless.
 */
#include "platform/probe.h"

#include <cstdio>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/physics.h"

namespace bz {

BZ_REGISTER(Probe) {
  c.field("label", &Probe::label);
  c.field("logHooks", &Probe::logHooks);
  c.field("waits", &Probe::waits);
  c.field("loadScene", &Probe::loadScene);
  c.field("asyncScene", &Probe::asyncScene);
  c.field("releaseAt", &Probe::releaseAt);
  c.field("target", &Probe::target);
  c.field("steps", &Probe::steps);
  c.op("Ping", &Probe::Ping);
}

void Probe::hook(const std::string& what) const {
  if (logHooks) log(label + ": " + what);
}

void Probe::Ping() { log(label + ": ping"); }

void Probe::awake() { hook("awake"); }

void Probe::onEnable() { hook("onEnable"); }

void Probe::start() {
  hook("start");
  startedAt_ = Engine::current()->time();
  if (!asyncScene.empty()) {
    load_ = Engine::current()->loadSceneAsync(asyncScene);
    load_->allowActivation = false;
  }
  // Setting `target` alone does not start the sequence, which is where the target gets switched
  // off.
  if (!waits.empty() || !loadScene.empty()) startSequence(run());
}

void Probe::update() {
  if (!load_) return;
  if (load_->progress() != lastProgress_) {
    lastProgress_ = load_->progress();
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", lastProgress_);
    log(label + ": progress " + buf);
  }
  // `releaseAt` counts from start(). The small margin lets a time that falls short by rounding
  // count as reached.
  if (!load_->allowActivation && Engine::current()->time() - startedAt_ + 1e-9 >= releaseAt) {
    log(label + ": activation allowed");
    load_->allowActivation = true;
  }
}

void Probe::onDisable() { hook("onDisable"); }

void Probe::onDestroy() { hook("onDestroy"); }

void Probe::onPressed() { hook("onPressed"); }

void Probe::onReleased() { hook("onReleased"); }

void Probe::onTriggerEnter(Collider2D& other) { hook("onTriggerEnter " + other.gameObject()->name()); }

void Probe::onTriggerExit(Collider2D& other) { hook("onTriggerExit " + other.gameObject()->name()); }

void Probe::onContactBegin(Collider2D& other) { hook("onContactBegin " + other.gameObject()->name()); }

void Probe::onContactEnd(Collider2D& other) { hook("onContactEnd " + other.gameObject()->name()); }

Task Probe::run() {
  // The waits add up: 0.5 then 1 gives steps at 0.5 and 1.5. `waits` must not be resized while the
  // sequence is suspended.
  for (float w : waits) {
    co_await wait(w);
    ++steps;
    log(label + ": step " + std::to_string(steps));
  }
  if (GameObject* t = target.get()) t->setActive(false);
  if (!loadScene.empty()) Engine::current()->loadScene(loadScene);
}

}  // namespace bz
