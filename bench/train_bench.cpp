// The train game played from its first frame to the selection screen by the autoplaying child,
// headless and without drawing, as the script tests and `--autoplay` run it:
//   train_autoplay_sim_per_wall   simulated seconds per wall second (goal >= 1000), the fastest
//                                 of five runs
//   train_autoplay_sim_seconds    simulated time from opening the scene to the level clear
//   train_autoplay_back_seconds   simulated time from opening the scene to the selection screen
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "platform/automation.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/random.h"

namespace {

using namespace bz;

std::string sceneName(Engine& e) { return e.activeScene() ? e.activeScene()->name() : ""; }

}  // namespace

int main() {
  setLogToStderr(false);
  EngineConfig cfg;  // the build's content, found beside the program (bench/../content)
  Engine engine(cfg);
  RunOptions opts;
  opts.headless = true;
  Runner runner(engine, opts);

  double bestRatio = 0, cleared = 0, back = 0;
  for (int attempt = 0; attempt < 5; ++attempt) {
    rng().seed(1);
    if (!bench::runScript(runner, "open train\n")) {
      std::fprintf(stderr, "train: not opened\n");
      return 1;
    }
    const double t0 = engine.time();
    const auto w0 = std::chrono::steady_clock::now();
    if (!bench::runScript(runner, "autoplay 300\n")) {
      std::fprintf(stderr, "train: the autoplay did not reach the level clear\n");
      return 1;
    }
    const double tClear = engine.time();
    while (sceneName(engine) != "bimzelSelection" && engine.time() - tClear < 20) engine.frame();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
    if (sceneName(engine) != "bimzelSelection") {
      std::fprintf(stderr, "train: no way back to the selection screen (in \"%s\")\n",
                   sceneName(engine).c_str());
      return 1;
    }
    const double sim = engine.time() - t0;
    bestRatio = std::max(bestRatio, wall > 0 ? sim / wall : 0);
    cleared = tClear - t0;
    back = sim;
  }
  bench::figure("train_autoplay_sim_per_wall", bestRatio, "ratio", "%.6g");
  bench::figure("train_autoplay_sim_seconds", cleared, "s", "%.6g");
  bench::figure("train_autoplay_back_seconds", back, "s", "%.6g");
  return 0;
}
