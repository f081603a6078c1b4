/*
 * Drives a behaviour through its lifecycle hooks and carries messages, timed calls and sequences
 * to and from it. Enabling from setEnabled() or from the engine's tree walk meets in
 * runAwakeAndEnable(), and switching off ends in runDisable(). The flags awoken_ and
 * gate_.enabledHookRan keep awake() single and onEnable() and onDisable() paired, however the
 * hooks call back into setEnabled(). Hooks run through the current engine and are skipped without
 * one, while a message is then delivered by a direct call.
 */
#include "platform/behaviour.h"

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/registry.h"

namespace bz {

Behaviour::Behaviour() = default;

// Covers a behaviour freed without Engine::unregisterBehaviour(), which takes the table entry out
// and clears id_ itself.
Behaviour::~Behaviour() { behaviourTable().remove(id_); }

const ClassInfo* Behaviour::staticClass() {
  static const ClassInfo* info = newClassInfo("Behaviour", nullptr);
  return info;
}

const std::string& Behaviour::className() const { return classInfo()->name; }

bool Behaviour::isA(const ClassInfo* cls) const { return classInfo()->isA(cls); }

bool Behaviour::isActiveAndEnabled() const {
  return enabled_ && object_ && object_->activeInHierarchy() && !object_->destroyed();
}

void Behaviour::setEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  // The id comes with registration. Before that, or under an inactive object, the flag is merely
  // stored, and the hooks follow when the engine walks the active tree.
  if (!id_ || !object_ || !object_->activeInHierarchy() || object_->destroyed()) return;
  // awake() may switch the behaviour or its object off again; enable only what is still on.
  if (on)
    runAwakeAndEnable();
  else
    runDisable();
}

void Behaviour::runAwake() {
  // Set before the hook: if awake() switches the behaviour off and on again, the nested
  // runAwakeAndEnable() must not call awake() a second time.
  awoken_ = true;
  if (Engine* e = Engine::current()) e->guarded(this, "awake", [this] { awake(); });
}

void Behaviour::runEnable() {
  // Set before the hook, so that a setEnabled(false) inside onEnable() still gets its onDisable().
  gate_.enabledHookRan = true;
  // Switched on by a press or another behaviour's update: its first update() comes next
  // frame, so a button shown under a finger does not see that finger landing.
  Engine* e = Engine::current();
  // The test of quiet puts the id in the list once, however often the behaviour is toggled.
  // Engine::frame() lifts the flag after the update loop.
  if (e && e->inBehaviourPhases() && !gate_.quiet) {
    gate_.quiet = true;
    e->quiet_.push_back(id_);
  }
  if (e) e->guarded(this, "onEnable", [this] { onEnable(); });
}

void Behaviour::runAwakeAndEnable() {
  if (!awoken_) runAwake();
  // When awake() toggled the behaviour itself, the nested call has already run onEnable(); the
  // enabledHookRan test stops a second one here.
  if (enabled_ && !gate_.enabledHookRan && object_->activeInHierarchy()) runEnable();
}

void Behaviour::runDisable() {
  // A behaviour whose onEnable() has not run gets no onDisable(), so callers may call this without
  // testing first.
  if (!gate_.enabledHookRan) return;
  gate_.enabledHookRan = false;
  if (Engine* e = Engine::current()) e->guarded(this, "onDisable", [this] { onDisable(); });
}

void Behaviour::reportUpdateCrash(Engine& engine, Behaviour* b, const std::exception& e) {
  engine.reportCrash(b, "update", e.what());
}

void Behaviour::startSequence(Task task) {
  Engine* e = Engine::current();
  // Without an engine, an id or an object the task is dropped with no log line.
  if (!e || !id_ || !object_) return;
  // A sequence of an inactive object would end at once; like a disabled owner, refuse it.
  if (!object_->activeInHierarchy() || object_->destroyed()) {
    log("sequence of " + className() + " on inactive object " + object_->path() + " not started");
    return;
  }
  e->scheduler().start(std::move(task), this);
}

void Behaviour::stopSequences() {
  if (Engine* e = Engine::current()) e->scheduler().endBehaviour(id_);
}

void Behaviour::invoke(const std::string& op, double delay) {
  if (Engine* e = Engine::current()) e->scheduler().invoke(this, op, delay);
}

void Behaviour::cancelInvoke(const std::string& op) {
  if (Engine* e = Engine::current()) e->scheduler().cancelInvoke(id_, op);
}

bool Behaviour::isInvoking(const std::string& op) const {
  Engine* e = Engine::current();
  return e && e->scheduler().isInvoking(id_, op);
}

namespace {
// Looks the operation up in the class info of the target's behaviours and calls it on those that
// have it. The result tells whether a receiver was found, not whether its call succeeded.
bool deliver(GameObject* target, const std::string& op, const MessageArg& arg) {
  if (!target) {
    log("message \"" + op + "\" sent to nothing");
    return false;
  }
  bool handled = false;
  // Copy the list: an operation may add behaviours to the object.
  std::vector<Behaviour*> list;
  for (auto& b : target->behaviours()) list.push_back(b.get());
  // The list holds raw pointers; this handle ends the loop once an operation has made the object
  // go away.
  ObjRef keep(target);
  for (Behaviour* b : list) {
    if (!keep) break;
    const OpInfo* info = b->classInfo()->op(op);
    if (!info) continue;
    handled = true;
    // A fresh copy per receiver, so a conversion for one class does not reach the next. An int 3
    // also fills a.f with 3.0, and a float 2.9 fills a.i with 2.
    MessageArg a = arg;
    if (info->arg == ArgKind::Float && a.kind == ArgKind::Int) a.f = float(a.i);
    if (info->arg == ArgKind::Int && a.kind == ArgKind::Float) a.i = int(a.f);
    // A missing argument is only logged; the operation still runs, with the default values of
    // MessageArg.
    if (info->arg != ArgKind::None && a.kind == ArgKind::None)
      log("message \"" + op + "\" to " + target->path() + " has no argument; " + b->className() +
          " expects one");
    if (Engine* e = Engine::current())
      e->guarded(b, op.c_str(), [&] { info->call(b, a); });
    else
      info->call(b, a);
  }
  if (!handled) log("message \"" + op + "\" has no receiver on " + target->path());
  return handled;
}
}  // namespace

bool Behaviour::sendMessage(GameObject* target, const std::string& op) { return deliver(target, op, {}); }

bool Behaviour::sendMessage(GameObject* target, const std::string& op, int arg) {
  MessageArg a;
  a.kind = ArgKind::Int;
  a.i = arg;
  return deliver(target, op, a);
}

bool Behaviour::sendMessage(GameObject* target, const std::string& op, float arg) {
  MessageArg a;
  a.kind = ArgKind::Float;
  a.f = arg;
  return deliver(target, op, a);
}

bool Behaviour::sendMessage(GameObject* target, const std::string& op, const std::string& arg) {
  MessageArg a;
  a.kind = ArgKind::String;
  a.s = arg;
  return deliver(target, op, a);
}

bool Behaviour::sendMessage(GameObject* target, const std::string& op, GameObject* arg) {
  MessageArg a;
  a.kind = ArgKind::Object;
  a.o = arg;
  return deliver(target, op, a);
}

}  // namespace bz
