/*
 * Runs delayed operation calls and coroutine sequences against a clock that is passed in once per
 * frame. A sequence starts at once and runs to its first wait, where the awaiter notes in the
 * promise what it waits for; run() resumes it when that is due, after the timed calls of the
 * frame. User code may add or end work while the lists are being walked, so the loops go by index
 * and finished items are marked first and erased later. The clock is global to this file and
 * shared by all schedulers.
 */
#include "platform/scheduler.h"

#include <algorithm>

#include "platform/behaviour.h"
#include "platform/log.h"
#include "platform/registry.h"

namespace bz {
namespace {
double g_now = 0;
int64_t g_frame = 0;
// Absorbs rounding in summed frame times: ten steps of 0.1 add up to slightly less than 1, yet
// must satisfy a wait of 1 second in that frame.
constexpr double kTimeEpsilon = 1e-9;
}  // namespace

double Scheduler::now() { return g_now; }
int64_t Scheduler::frame() { return g_frame; }
void Scheduler::setClock(double now, int64_t frame) {
  g_now = now;
  g_frame = frame;
}

// The rethrow recovers the exception's type for the message. Nothing is passed on, so a failing
// sequence ends alone and does not break the frame loop.
void Task::promise_type::unhandled_exception() {
  try {
    throw;
  } catch (const std::exception& e) {
    log(std::string("crash: a timed sequence failed: ") + e.what());
  } catch (...) {
    log("crash: a timed sequence failed");
  }
}

Task& Task::operator=(Task&& o) noexcept {
  if (this != &o) {
    if (h_) h_.destroy();
    h_ = o.h_;
    o.h_ = {};
  }
  return *this;
}

Task::~Task() {
  if (h_) h_.destroy();
}

void WaitSeconds::await_suspend(Task::Handle h) const noexcept {
  auto& p = h.promise();
  p.wait = Task::promise_type::Wait::Time;
  // Counts from the sequence's own clock and not from the frame time, so late frames do not add
  // up. Two waits of 0.5 begun at 0 are due at 0.5 and 1.0, even if the first is resumed at 0.6.
  p.resumeAt = p.clock + seconds;
  p.notBefore = g_frame + 1;
}

void WaitFrame::await_suspend(Task::Handle h) const noexcept {
  auto& p = h.promise();
  p.wait = Task::promise_type::Wait::Frame;
  p.notBefore = g_frame + 1;
}

void WaitUntil::await_suspend(Task::Handle h) noexcept {
  auto& p = h.promise();
  p.wait = Task::promise_type::Wait::Until;
  p.until = std::move(pred);
  p.notBefore = g_frame + 1;
}

Scheduler::~Scheduler() { endAll(); }

void Scheduler::start(Task task, Behaviour* owner) {
  Task::Handle h = task.release();
  if (!h) return;
  h.promise().clock = g_now;
  entries_.push_back({h, owner->gameObject()->id(), owner->id()});
  resume(entries_.size() - 1);
}

void Scheduler::resume(size_t i) {
  Task::Handle h = entries_[i].h;
  auto& p = h.promise();
  p.running = true;
  p.wait = Task::promise_type::Wait::None;
  ++running_;
  h.resume();
  --running_;
  p.running = false;
  // entries_ may have grown during resume(); look the entry up again by index.
  if (p.done || p.cancelled) {
    h.destroy();
    entries_[i].h = {};
  }
}

void Scheduler::run(double now, int64_t frame) {
  setClock(now, frame);
  // Timed calls first. Calls added while running join the list and wait for their time.
  for (size_t i = 0; i < calls_.size(); ++i) {
    if (calls_[i].dead || frame < calls_[i].notBefore || now + kTimeEpsilon < calls_[i].at) continue;
    // Copied because the operation may call invoke(), and a growing vector would leave a reference
    // dangling. Marking the original dead beforehand makes the call fire once, even if it throws.
    Call c = calls_[i];
    calls_[i].dead = true;
    Behaviour* b = behaviourTable().get(c.behaviour);
    if (!b) continue;
    const OpInfo* op = b->classInfo()->op(c.op);
    if (!op) {
      log("timed call: " + b->className() + " has no operation \"" + c.op + "\"");
      continue;
    }
    try {
      op->call(b, MessageArg{});
    } catch (const std::exception& e) {
      log("crash: timed call " + b->className() + "." + c.op + " failed: " + e.what());
    }
  }
  std::erase_if(calls_, [](const Call& c) { return c.dead; });

  size_t n = entries_.size();  // sequences started during this phase wait for the next frame
  for (size_t i = 0; i < n; ++i) {
    Task::Handle h = entries_[i].h;
    // A sequence resumed earlier in this loop may have ended this one, which leaves an empty
    // handle until the erase below.
    if (!h) continue;
    auto& p = h.promise();
    if (frame < p.notBefore) continue;
    using W = Task::promise_type::Wait;
    if (p.wait == W::Time) {
      if (now + kTimeEpsilon < p.resumeAt) continue;
      p.clock = p.resumeAt;
    } else if (p.wait == W::Until) {
      bool ready = false;
      try {
        ready = p.until();
      } catch (...) {
        ready = true;
      }
      if (!ready) continue;
      p.clock = now;
      p.until = nullptr;
    } else {
      p.clock = now;
    }
    resume(i);
  }
  std::erase_if(entries_, [](const Entry& e) { return !e.h; });
}

// A coroutine must not be destroyed while it is executing, so a running one is only flagged.
// Others have their handle cleared before destroy(), so code run by the destruction finds no
// handle to destroy twice. Erasing waits until no sequence is running, because resume() still
// holds an index.
void Scheduler::endWhere(const std::function<bool(const Entry&)>& pred) {
  for (auto& e : entries_) {
    if (!e.h || !pred(e)) continue;
    if (e.h.promise().running) {
      e.h.promise().cancelled = true;  // destroyed by resume() once it suspends
    } else {
      Task::Handle h = e.h;
      e.h = {};
      h.destroy();
    }
  }
  if (running_ == 0) std::erase_if(entries_, [](const Entry& e) { return !e.h; });
}

void Scheduler::endObject(Id object) {
  endWhere([object](const Entry& e) { return e.object == object; });
}

void Scheduler::endBehaviour(Id behaviour) {
  endWhere([behaviour](const Entry& e) { return e.behaviour == behaviour; });
  cancelInvoke(behaviour, "");
}

void Scheduler::endAll() {
  endWhere([](const Entry&) { return true; });
  calls_.clear();
}

void Scheduler::invoke(Behaviour* b, const std::string& op, double delay) {
  // A negative delay counts as 0, and the frame limit puts even that call in the next frame at the
  // earliest.
  calls_.push_back({b->id(), op, g_now + std::max(0.0, delay), g_frame + 1});
}

void Scheduler::cancelInvoke(Id behaviour, const std::string& op) {
  // Marks instead of erasing, since the request may come from a call that run() is just executing.
  // An empty op matches all calls of the behaviour.
  for (auto& c : calls_)
    if (c.behaviour == behaviour && (op.empty() || c.op == op)) c.dead = true;
}

bool Scheduler::isInvoking(Id behaviour, const std::string& op) const {
  for (auto& c : calls_)
    if (!c.dead && c.behaviour == behaviour && (op.empty() || c.op == op)) return true;
  return false;
}

size_t Scheduler::sequenceCount() const {
  size_t n = 0;
  for (auto& e : entries_)
    if (e.h) ++n;
  return n;
}

}  // namespace bz
