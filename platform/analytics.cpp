/*
 * Answers dependency checks in one of two ways, a worker thread or pump on the main thread, and
 * both end in complete, which sets the availability that logEvent reads. Requests waiting for the
 * same check share its status. shutdown can be followed by a new check, because it resets the
 * worker's state after the join.
 */
#include "platform/analytics.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "platform/log.h"

namespace bz {

void Analytics::setDeterministicFrame(uint64_t frame) {
  deterministic_ = true;
  deterministicFrame_ = frame;
}

void Analytics::forceFailure(const std::string& status) { forcedStatus_ = status; }

void Analytics::setCheckDelay(std::chrono::milliseconds delay) { delay_ = delay; }

void Analytics::checkDependencies(Callback done) {
  const std::string status = forcedStatus_.empty() ? kStatusAvailable : forcedStatus_;
  if (deterministic_) {
    // The first waiting request fixes the status; later ones join it even if forceFailure was
    // called in between.
    if (deterministicPending_.empty()) deterministicStatus_ = status;
    deterministicPending_.push_back(std::move(done));
    return;
  }

  std::unique_lock lock(mutex_);
  waiting_.push_back(std::move(done));
  if (running_) return;
  running_ = true;
  // The old worker may still need the mutex to finish, so it must not be held across the join.
  lock.unlock();
  // Only a finished worker can be left here, so this join does not wait for the delay.
  if (worker_.joinable()) worker_.join();
  worker_ = std::thread([this, status, delay = delay_] {
    std::unique_lock lock(mutex_);
    // True means shutdown asked for the stop, so the worker leaves without calling anything.
    if (wake_.wait_for(lock, delay, [this] { return stopping_; })) return;
    std::vector<Callback> callbacks;
    // Taking the list and clearing running_ under one lock means a new request either joins this
    // batch or starts another check.
    callbacks.swap(waiting_);
    running_ = false;
    lock.unlock();
    complete(status, std::move(callbacks));
  });
}

void Analytics::pump(uint64_t frame) {
  if (!deterministic_ || deterministicPending_.empty() || frame < deterministicFrame_) return;
  std::vector<Callback> callbacks;
  // Swapped out first, so a callback that requests another check adds to a fresh list.
  callbacks.swap(deterministicPending_);
  complete(deterministicStatus_, std::move(callbacks));
}

void Analytics::complete(const std::string& status, std::vector<Callback> callbacks) {
  // Set before the callbacks run, so an event sent in reaction to one is not dropped.
  available_.store(status == kStatusAvailable);
  log("analytics: dependency check finished: " + status);
  for (auto& done : callbacks)
    if (done) done(status);
}

void Analytics::logEvent(const std::string& name, const std::string& paramName, const std::string& value) {
  const char* why = !started_            ? "the service is not started"
                    : !available_.load() ? "the dependency check has not reported available"
                    : !collecting_       ? "collection is disabled"
                                         : nullptr;
  if (why) {
    log("analytics: dropped event \"" + name + "\": " + why);
    return;
  }
  emitEvent("analytics", {{"name", name}, {"value", value}});
  if (outputPath_.empty()) return;

  const nlohmann::json line = {{"name", name}, {"param", paramName}, {"value", value}};
  // Invalid UTF-8 is replaced, where the default handler would throw.
  const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  std::FILE* f = std::fopen(outputPath_.c_str(), "a");
  bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // Buffered data may reach the disk only at close, so a failure there counts as a failed write.
  if (f && std::fclose(f) != 0) ok = false;
  if (!ok) log("analytics: could not write " + outputPath_);
}

void Analytics::shutdown() {
  deterministicPending_.clear();  // never called: their owners may be gone
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
  std::lock_guard lock(mutex_);
  stopping_ = false;
  running_ = false;
  waiting_.clear();
}

Analytics& analytics() {
  static Analytics instance;
  return instance;
}

}  // namespace bz
