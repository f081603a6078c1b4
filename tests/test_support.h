// Pieces the test files share: an engine on the build's content, files in the test's temporary
// folder, script text run on a runner, an environment variable set for one scope, and the ways a
// test hears a run: its log lines, its events by frame, or a scene run that keeps its events.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/automation.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/random.h"

namespace bz::test {

// A headless engine reading the content the build made.
inline EngineConfig contentConfig() {
  EngineConfig c;
  c.contentDir = BIMZEL_BUILD_DIR "/content";
  return c;
}

// Writes `text` to a file called `name` in the temporary folder; returns its path. ctest runs test
// cases in parallel processes: every file name carries the process id.
inline std::string writeTemp(const std::string& name, const std::string& text) {
  std::string path = testing::TempDir() + std::to_string(getpid()) + "-" + name;
  std::ofstream(path) << text;
  return path;
}

// Runs script text on `runner`: its exit status, or -1 (and a failure) when it does not parse.
inline int runScript(Runner& runner, const std::string& text) {
  std::vector<ScriptLine> lines;
  std::string err;
  if (!parseScript(text, lines, err)) {
    ADD_FAILURE() << err;
    return -1;
  }
  return runner.runScript(lines);
}

// Sets (or, for a null value, unsets) an environment variable until the end of the scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// The log lines written during its lifetime, kept off stderr.
struct LogCapture {
  std::vector<std::string> lines;
  EventSink previous;

  LogCapture() {
    setLogToStderr(false);
    previous = setEventSink([this](const std::string& event, nlohmann::json fields) {
      if (event == "log") lines.push_back(fields["text"]);
    });
  }
  ~LogCapture() {
    setEventSink(previous);
    setLogToStderr(true);
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // How many lines contain `part`.
  int count(const std::string& part) const {
    int n = 0;
    for (auto& l : lines) n += l.find(part) != std::string::npos;
    return n;
  }
  // Every line, for a failure message.
  std::string all() const {
    std::string s;
    for (auto& l : lines) s += l + "\n";
    return s;
  }
};

// An event of a run and the frame it came in (-1: no engine yet).
struct FrameEvent {
  int64_t frame;
  std::string name;
  nlohmann::json fields;
};

// Every event of its lifetime, stamped with the frame of `engine` (set it once the engine is
// made); the log stays off stderr.
struct FrameRecorder {
  std::vector<FrameEvent> events;
  Engine* engine = nullptr;
  EventSink previous;

  FrameRecorder() {
    setLogToStderr(false);
    previous = setEventSink([this](const std::string& name, nlohmann::json f) {
      events.push_back({engine ? engine->frameCount() : -1, name, std::move(f)});
    });
  }
  ~FrameRecorder() {
    setEventSink(previous);
    setLogToStderr(true);
  }
  FrameRecorder(const FrameRecorder&) = delete;
  FrameRecorder& operator=(const FrameRecorder&) = delete;

  std::vector<FrameEvent> of(const std::string& name) const {
    std::vector<FrameEvent> out;
    for (auto& e : events)
      if (e.name == name) out.push_back(e);
    return out;
  }
  // How many log lines contain `what`.
  int logsMentioning(const std::string& what) const {
    int n = 0;
    for (auto& e : of("log")) n += e.fields["text"].get<std::string>().find(what) != std::string::npos;
    return n;
  }
  void clear() { events.clear(); }
};

// An engine on the build's content with the random generator seeded; every event of the run is
// kept with its kind in "event" and the engine's time in "t", and the log stays off stderr.
struct SceneRun {
  Engine engine{contentConfig()};
  std::vector<nlohmann::json> events;
  EventSink saved;

  explicit SceneRun(uint64_t seed) {
    rng().seed(seed);
    saved = setEventSink([this](const std::string& ev, nlohmann::json f) {
      f["event"] = ev;
      f["t"] = engine.time();
      events.push_back(f);
    });
    setLogToStderr(false);
  }
  ~SceneRun() {
    setEventSink(saved);
    setLogToStderr(true);
  }
  SceneRun(const SceneRun&) = delete;
  SceneRun& operator=(const SceneRun&) = delete;

  GameObject& at(const std::string& path) {
    GameObject* o = engine.findPath(path);
    EXPECT_NE(o, nullptr) << path;
    return *o;
  }
  template <class T>
  T& get(const std::string& path) {
    T* b = at(path).get<T>();
    EXPECT_NE(b, nullptr) << path;
    return *b;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.frame();
  }
  // Runs until `t` seconds of the run have passed.
  void until(double t) {
    while (engine.time() < t - 1e-9) engine.frame();
  }
};

}  // namespace bz::test
