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

#include "platform/automation.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/random.h"

namespace {

using namespace bz;

void figure(const std::string& name, double value, const char* unit) {
  std::printf("{\"figure\": \"%s\", \"value\": %.6g, \"unit\": \"%s\"}\n", name.c_str(), value, unit);
  std::fflush(stdout);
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

bool run(Runner& r, const std::string& text) {
  std::vector<ScriptLine> lines;
  std::string err;
  if (!parseScript(text, lines, err)) {
    std::fprintf(stderr, "bench script: %s\n", err.c_str());
    return false;
  }
  return r.runScript(lines) == 0;
}

struct Counts {
  size_t behavioursAdded = 0;
};

double medianUs(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void bench(const std::string& scene, const std::string& contentDir) {
  EngineConfig cfg;
  cfg.contentDir = contentDir;
  Engine engine(cfg);
  RunOptions opts;
  opts.headless = true;
  opts.contentDir = contentDir;
  Runner runner(engine, opts);
  Counts counts;
  engine.onBehaviourAdded([&counts](Behaviour*) { ++counts.behavioursAdded; });

  long secondPeak = 0, fifthPeak = 0;
  for (int replay = 1; replay <= 10; ++replay) {
    rng().seed(uint64_t(replay));
    if (!run(runner, "open " + scene + "\nframes 1\n")) {
      std::fprintf(stderr, "%s: not opened\n", scene.c_str());
      return;
    }
    const size_t objects = engine.objectCount();
    const size_t added = counts.behavioursAdded;
    const bool cleared = run(runner, "autoplay 300\n");
    if (!cleared) std::fprintf(stderr, "%s: replay %d did not reach the end\n", scene.c_str(), replay);
    if (replay == 1) {
      figure(scene + ": objects made after the first frame of a played level",
             double(engine.objectCount()) - double(objects), "objects");
      figure(scene + ": behaviours made after the first frame of a played level",
             double(counts.behavioursAdded - added), "behaviours");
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
  run(runner, "open " + scene + "\nframes 1\n");
  for (int i = 0; i < 60; ++i) still.push_back(frameUs());
  run(runner, "wait 8\n");
  for (int i = 0; i < 600; ++i) play.push_back(frameUs());
  const double p = medianUs(play), s = medianUs(still);
  figure(scene + ": frame while playing, median", p, "us");
  figure(scene + ": frame while playing / frame before the first spawn", s > 0 ? p / s : 0, "ratio");
}

}  // namespace

int main() {
  setLogToStderr(false);
  // The build's content, found beside the program (bench/../content).
  bench("fruits", "");
  bench("balloons", "");
  return 0;
}
