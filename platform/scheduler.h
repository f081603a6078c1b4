// Timed sequences (C++20 coroutines) and timed calls.
//
//   Task Intro::play() {
//     co_await wait(4.0);          // exactly 4 s of simulated time
//     settings().setInt("language", 1);
//     co_await nextFrame();
//     while (!load.isDone()) co_await nextFrame();
//   }
//   ...
//   startSequence(play());
//
// The scheduler owns every coroutine frame. A sequence starts at once (runs up to its first
// wait inside startSequence), then resumes in the sequence phase of later frames. It belongs
// to the object of the behaviour that started it and ends, skipping its remaining steps,
// when that object is deactivated or destroyed. A sequence that is running when it is ended
// (it deactivated its own object) is only marked and destroyed once it suspends.
//
// Time is conserved: a wait measures from the moment the previous wait ended, not from the
// frame in which the sequence happened to resume, so chained waits land exactly on time.
// Every await resumes in a later frame than the one it was made in (a wait of 0 s ends at
// the next frame).
//
// g++ 12 destroys the captures of a capturing lambda written as a temporary inside a
// co_await operand twice (PR 100611): name such a lambda first, then co_await with it.
#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/handle.h"

namespace bz {

class Behaviour;

class Task {
 public:
  struct promise_type {
    enum class Wait { None, Time, Frame, Until };
    Wait wait = Wait::None;
    double clock = 0;     // this sequence's own time
    double resumeAt = 0;  // Wait::Time
    int64_t notBefore = 0;  // earliest frame in which it may resume
    std::function<bool()> until;
    bool running = false;
    bool cancelled = false;
    bool done = false;

    Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept {
      done = true;
      return {};
    }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = std::coroutine_handle<promise_type>;

  Task() = default;
  explicit Task(Handle h) : h_(h) {}
  Task(Task&& o) noexcept : h_(o.h_) { o.h_ = {}; }
  Task& operator=(Task&& o) noexcept;
  ~Task();
  Handle release() {
    Handle h = h_;
    h_ = {};
    return h;
  }

 private:
  Handle h_;
};

struct WaitSeconds {
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle h) const noexcept;
  void await_resume() const noexcept {}
};
struct WaitFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle h) const noexcept;
  void await_resume() const noexcept {}
};
struct WaitUntil {
  std::function<bool()> pred;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle h) noexcept;
  void await_resume() const noexcept {}
};

inline WaitSeconds wait(double seconds) { return {seconds}; }
inline WaitFrame nextFrame() { return {}; }
// Resumes in the first later frame in which pred() is true (tested once per frame).
inline WaitUntil waitUntil(std::function<bool()> pred) { return {std::move(pred)}; }

class Scheduler {
 public:
  ~Scheduler();

  // Starts a sequence owned by `owner` (its object owns it too). Runs it to its first wait.
  void start(Task task, Behaviour* owner);
  // Ends the sequences of an object / of a behaviour.
  void endObject(Id object);
  void endBehaviour(Id behaviour);
  void endAll();

  // Timed calls of a behaviour's named operation.
  void invoke(Behaviour* b, const std::string& op, double delay);
  void cancelInvoke(Id behaviour, const std::string& op);  // "" = all of that behaviour
  bool isInvoking(Id behaviour, const std::string& op) const;

  // The sequence phase of a frame: due timed calls, then due sequences, in start order.
  void run(double now, int64_t frame);

  size_t sequenceCount() const;

  // Time and frame seen by the awaiters while a sequence runs.
  static double now();
  static int64_t frame();
  static void setClock(double now, int64_t frame);

 private:
  struct Entry {
    Task::Handle h;
    Id object;
    Id behaviour;
  };
  struct Call {
    Id behaviour;
    std::string op;
    double at;
    int64_t notBefore;
    bool dead = false;
  };
  void resume(size_t i);
  void endWhere(const std::function<bool(const Entry&)>& pred);
  std::vector<Entry> entries_;
  std::vector<Call> calls_;
  int running_ = 0;
};

}  // namespace bz
