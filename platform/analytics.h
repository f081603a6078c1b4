// The analytics service. Nothing leaves the device and no identifier exists: a sent event
// becomes the event {"event":"analytics","name":...,"value":...} and, when a file is named,
// a JSON line {"name":...,"param":...,"value":...} appended to it.
//
// Usage: checkDependencies(done) once, start(), setCollectionEnabled(true), logEvent(...).
// An event is sent only when all of these hold: start() was called, the dependency check
// has completed with kStatusAvailable, and collection is enabled (it starts disabled).
// Any other event is dropped with a log line; nothing is queued for later.
//
// The check completes either on a worker thread after a short delay (the real app), or,
// once setDeterministicFrame(n) is set, on the main thread inside the first pump(frame)
// with frame >= n, so that headless runs replay exactly.
//
// Every member is for the main thread, except that the check's callback may run on the
// worker: it must only set simple flags (std::atomic) for the main loop to read.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace bz {

// The key of the predefined "character" parameter.
inline constexpr const char* kParamCharacter = "character";
// The status of a successful dependency check; anything else is a failure.
inline constexpr const char* kStatusAvailable = "available";

class Analytics {
 public:
  using Callback = std::function<void(const std::string& status)>;

  Analytics() = default;
  ~Analytics() { shutdown(); }
  Analytics(const Analytics&) = delete;
  Analytics& operator=(const Analytics&) = delete;

  // Settings for the check; they apply to checks requested after the call.
  void setDeterministicFrame(uint64_t frame);
  void forceFailure(const std::string& status = "unavailable");  // --analytics-fail
  void setCheckDelay(std::chrono::milliseconds delay);           // threaded mode, default 100 ms

  // "" (the default) writes no file.
  void setOutputFile(const std::string& path) { outputPath_ = path; }

  // Requests the check; done(status) is called once when it completes. A request made
  // while a check is running is answered by that check.
  void checkDependencies(Callback done);
  // Called by the main loop every frame; delivers a deterministic completion.
  void pump(uint64_t frame);

  void start() { started_ = true; }
  void setCollectionEnabled(bool on) { collecting_ = on; }
  void logEvent(const std::string& name, const std::string& paramName, const std::string& value);

  // Stops and joins the worker; callbacks of a check still running are never called.
  void shutdown();

 private:
  void complete(const std::string& status, std::vector<Callback> callbacks);

  bool started_ = false;
  bool collecting_ = false;
  std::string outputPath_;
  std::string forcedStatus_;
  std::atomic<bool> available_{false};

  bool deterministic_ = false;
  uint64_t deterministicFrame_ = 0;
  std::string deterministicStatus_;
  std::vector<Callback> deterministicPending_;

  std::chrono::milliseconds delay_{100};
  std::mutex mutex_;  // guards the three below, shared with the worker
  std::condition_variable wake_;
  bool stopping_ = false;
  bool running_ = false;
  std::vector<Callback> waiting_;
  std::thread worker_;
};

// The process-wide service.
Analytics& analytics();

}  // namespace bz
