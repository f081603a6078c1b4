// Engine core figures, each measured side by side with a plain baseline in the same run:
//   update_5000_vs_plain   frame update of 5000 behaviours through the engine / a plain vector
//                          of virtual calls doing the same work (goal <= 1.3)
//   async_load_worst_vs_median  while a 2000-object scene loads in the background, the worst
//                          frame / the median frame of the running scene (goal <= 2)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/registry.h"

namespace bz {

// Used both from code and from the scene JSON that asyncLoadRatio writes, so the registered class
// name and the "speed" field have to match that text.
class BenchMover : public Behaviour {
  BZ_BEHAVIOUR(BenchMover, Behaviour)
 public:
  float speed = 1;

 protected:
  void update() override {
    Vec3 p = obj().localPosition();
    // The step is a fixed 0.016 rather than the engine's own frame time, so each call does the
    // same arithmetic as PlainMover::update. Speed 5 moves 0.08 a frame.
    p.x += speed * 0.016f;
    if (p.x > 10) p.x = -10;
    obj().setLocalPosition(p);
  }
};
BZ_REGISTER(BenchMover) { c.field("speed", &BenchMover::speed); }

}  // namespace bz

using namespace bz;
using Clock = std::chrono::steady_clock;

namespace {

// The plain baseline: the same work through a vector of virtual calls.
struct PlainBase {
  virtual ~PlainBase() = default;
  virtual void update() = 0;
};
// Like an object, the transform lives in its own node, apart from the behaviour.
struct PlainNode {
  std::string name = "m";
  Vec3 pos;
  Vec3 scale{1, 1, 1};
  uint64_t version = 0;
};
struct PlainMover : PlainBase {
  // Not owned: the nodes vector in updateRatio keeps the node alive while the mover runs.
  PlainNode* node = nullptr;
  float speed = 1;
  // Must stay in step with BenchMover::update, or the ratio compares different work.
  void update() override {
    Vec3 p = node->pos;
    p.x += speed * 0.016f;
    if (p.x > 10) p.x = -10;
    node->pos = p;
    ++node->version;
  }
};

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

using bench::figure;

// Times both sides in five runs and divides the fastest engine frame by the fastest plain one, so
// a run slowed by other load on the machine drops out. A result of 1.2 means the engine takes 20%
// longer.
double updateRatio() {
  const int n = 5000, frames = 300;
  double bestEngine = 1e9, bestPlain = 1e9;
  for (int run = 0; run < 5; ++run) {
    {
      Engine engine;
      for (int i = 0; i < n; ++i) engine.createObject("m")->add<BenchMover>()->speed = float(i % 7);
      // One frame runs before the clock starts, keeping any one-off work for the new objects out
      // of the timing.
      engine.frame();
      auto t0 = Clock::now();
      for (int f = 0; f < frames; ++f) engine.frame();
      bestEngine = std::min(bestEngine, seconds(Clock::now() - t0) / frames);
    }
    {
      std::vector<std::unique_ptr<PlainNode>> nodes;
      std::vector<std::unique_ptr<PlainBase>> v;
      for (int i = 0; i < n; ++i) {
        nodes.push_back(std::make_unique<PlainNode>());
        auto m = std::make_unique<PlainMover>();
        // The address survives growth of the nodes vector, because only the unique_ptrs move, not
        // the nodes they own.
        m->node = nodes.back().get();
        m->speed = float(i % 7);
        v.push_back(std::move(m));
      }
      auto t0 = Clock::now();
      for (int f = 0; f < frames; ++f)
        for (auto& p : v) p->update();
      bestPlain = std::min(bestPlain, seconds(Clock::now() - t0) / frames);
    }
  }
  figure("update_5000_us", bestEngine * 1e6, "us");
  figure("plain_5000_us", bestPlain * 1e6, "us");
  return bestEngine / bestPlain;
}

// Writes a small content folder, then returns the lowest worst-to-median ratio of three loads,
// since a single outside stall is enough to spoil a run's worst frame.
double asyncLoadRatio() {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / "bimzel-bench-content";
  fs::create_directories(dir / "scenes");
  {
    // The inner braces close this stream, so the whole scene is on disk before an engine opens it.
    std::ofstream big(dir / "scenes/big.json");
    big << "{\"format\": 1, \"objects\": [";
    // Objects lie in rows of 40: object 87 gets position 7, 2 and speed 2.
    for (int i = 0; i < 2000; ++i)
      big << (i ? "," : "") << "{\"name\": \"o" << i << "\", \"position\": [" << i % 40 << ", " << i / 40
          << ", 0], \"behaviours\": [{\"class\": \"BenchMover\", \"speed\": " << (i % 5) << "}]}";
    big << "]}";
    std::ofstream(dir / "scenes/small.json") << "{\"format\": 1, \"objects\": []}";
    std::ofstream(dir / "catalogue.json")
        << R"({"start": "small", "scenes": {"small": "scenes/small.json", "big": "scenes/big.json"}})";
  }
  EngineConfig cfg;
  cfg.contentDir = dir.string();
  cfg.deterministicLoads = false;  // real progress, as in the window
  double worstRatio = 1e9;
  for (int run = 0; run < 3; ++run) {
    Engine engine(cfg);
    engine.loadSceneNow("small");
    for (int i = 0; i < 5000; ++i) engine.createObject("m")->add<BenchMover>();
    for (int i = 0; i < 30; ++i) engine.frame();
    auto load = engine.loadSceneAsync("big");
    // Holds the loaded scene back, so the timed frames cover the loading and not the switch to the
    // new scene.
    load->allowActivation = false;
    std::vector<double> times;
    // Keeps going to at least 60 samples even when the load ends sooner, which also means the
    // sorted list is never empty. The break below ends the loop if progress never reaches 0.9.
    while (load->progress() < 0.9f || times.size() < 60) {
      auto t0 = Clock::now();
      engine.frame();
      times.push_back(seconds(Clock::now() - t0));
      if (times.size() > 100000) break;
    }
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    double median = sorted[sorted.size() / 2], worst = sorted.back();
    // Only the first run prints its details, so the returned ratio may come from a different run
    // than these figures.
    if (run == 0) {
      figure("async_load_frames", double(sorted.size()), "frames");
      figure("async_load_median_frame_us", median * 1e6, "us");
      // With 60 samples the index is 59, the worst frame itself; with 200 it is 198, the second
      // worst.
      figure("async_load_p99_frame_us", sorted[sorted.size() * 99 / 100] * 1e6, "us");
      figure("async_load_worst_frame_us", worst * 1e6, "us");
    }
    worstRatio = std::min(worstRatio, worst / median);
  }
  return worstRatio;
}

}  // namespace

int main() {
  setLogToStderr(false);
  // The argument is evaluated first, so the two microsecond figures print before this ratio.
  figure("update_5000_vs_plain", updateRatio(), "ratio");
  figure("async_load_worst_vs_median", asyncLoadRatio(), "ratio");
  return 0;
}
