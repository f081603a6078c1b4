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

void Probe::Ping() { log(label + ": ping"); }

void Probe::awake() {
  if (logHooks) log(label + ": awake");
}

void Probe::onEnable() {
  if (logHooks) log(label + ": onEnable");
}

void Probe::start() {
  if (logHooks) log(label + ": start");
  startedAt_ = Engine::current()->time();
  if (!asyncScene.empty()) {
    load_ = Engine::current()->loadSceneAsync(asyncScene);
    load_->allowActivation = false;
  }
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
  if (!load_->allowActivation && Engine::current()->time() - startedAt_ + 1e-9 >= releaseAt) {
    log(label + ": activation allowed");
    load_->allowActivation = true;
  }
}

void Probe::onDisable() {
  if (logHooks) log(label + ": onDisable");
}

void Probe::onDestroy() {
  if (logHooks) log(label + ": onDestroy");
}

void Probe::onPressed() {
  if (logHooks) log(label + ": onPressed");
}

void Probe::onReleased() {
  if (logHooks) log(label + ": onReleased");
}

void Probe::onTriggerEnter(Collider2D& other) {
  if (logHooks) log(label + ": onTriggerEnter " + other.gameObject()->name());
}

void Probe::onTriggerExit(Collider2D& other) {
  if (logHooks) log(label + ": onTriggerExit " + other.gameObject()->name());
}

void Probe::onContactBegin(Collider2D& other) {
  if (logHooks) log(label + ": onContactBegin " + other.gameObject()->name());
}

void Probe::onContactEnd(Collider2D& other) {
  if (logHooks) log(label + ": onContactEnd " + other.gameObject()->name());
}

Task Probe::run() {
  for (float w : waits) {
    co_await wait(w);
    ++steps;
    log(label + ": step " + std::to_string(steps));
  }
  if (GameObject* t = target.get()) t->setActive(false);
  if (!loadScene.empty()) Engine::current()->loadScene(loadScene);
}

}  // namespace bz
