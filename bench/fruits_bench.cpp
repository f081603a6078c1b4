// The pool of the fruit and balloon games, proved on the real scenes played by the autoplaying
// child: no object (and no behaviour) is made after the first frame of a level, and ten replays of
// a scene in one run leave the peak memory where the first replays put it. Also the cost of a
// frame of play against a frame of an empty scene.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "platform/automation.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/random.h"

namespace {

using namespace bz;

void figure(const std::string& name, double value, const char* unit) {
  bench::figure(name, value, unit, "%.6g");
}

// kB from /proc/self/status ("VmHWM", "VmRSS").
long procStatus(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string k = std::string(key) + ":";
  while (std::getline(in, line))
    if (line.compare(0, k.size(), k) == 0) return std::stol(line.substr(k.size()));
  return -1;
}

double medianUs(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// The build's content, found beside the program (bench/../content).
void benchScene(const std::string& scene) {
  Engine engine{EngineConfig{}};
  RunOptions opts;
  opts.headless = true;
  Runner runner(engine, opts);
  size_t behavioursAdded = 0;
  engine.onBehaviourAdded([&behavioursAdded](Behaviour*) { ++behavioursAdded; });

  long secondPeak = 0, fifthPeak = 0;
  for (int replay = 1; replay <= 10; ++replay) {
    rng().seed(uint64_t(replay));
    if (!bench::runScript(runner, "open " + scene + "\nframes 1\n")) {
      std::fprintf(stderr, "%s: not opened\n", scene.c_str());
      return;
    }
    const size_t objects = engine.objectCount();
    const size_t added = behavioursAdded;
    const bool cleared = bench::runScript(runner, "autoplay 300\n");
    if (!cleared) std::fprintf(stderr, "%s: replay %d did not reach the end\n", scene.c_str(), replay);
    if (replay == 1) {
      figure(scene + ": objects made after the first frame of a played level",
             double(engine.objectCount()) - double(objects), "objects");
      figure(scene + ": behaviours made after the first frame of a played level",
             double(behavioursAdded - added), "behaviours");
    }
    // The first replays still fill the allocator's free lists; what matters is that it stops.
    const long peak = procStatus("VmHWM");
    figure(scene + ": peak memory after replay " + std::to_string(replay), double(peak), "kB");
    if (replay == 2) secondPeak = peak;
    if (replay == 5) fifthPeak = peak;
    if (replay == 10) {
      figure(scene + ": peak memory growth from replay 2 to replay 10", double(peak - secondPeak), "kB");
      figure(scene + ": peak memory growth from replay 5 to replay 10", double(peak - fifthPeak), "kB");
    }
  }

  // A frame of play (fruits falling or balloons rising, the bars, the basket) against a frame of
  // the same scene before its first spawn (pool made, nothing moving yet), both without drawing.
  auto frameUs = [&engine] {
    auto t0 = std::chrono::steady_clock::now();
    engine.frame();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
  };
  std::vector<double> still, play;
  bench::runScript(runner, "open " + scene + "\nframes 1\n");
  for (int i = 0; i < 60; ++i) still.push_back(frameUs());
  bench::runScript(runner, "wait 8\n");
  for (int i = 0; i < 600; ++i) play.push_back(frameUs());
  const double p = medianUs(play), s = medianUs(still);
  figure(scene + ": frame while playing, median", p, "us");
  figure(scene + ": frame while playing / frame before the first spawn", s > 0 ? p / s : 0, "ratio");
}

}  // namespace

int main() {
  setLogToStderr(false);
  benchScene("fruits");
  benchScene("balloons");
  return 0;
}
