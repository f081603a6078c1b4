// Drawing figures:
//   draw_scene_vs_raw   1000 sprites drawn through the scene (collect, sort, batch) over the same
//                       sprites drawn by a plain SDL_RenderCopy loop, both offscreen at 1920x1080
//                       with the software renderer, in one run (goal <= 1.1)
//   draw_scene_ms       the scene's frame on its own, for context
//   window_cold_start   seconds from starting the window app to its first frame on the screen, under
//                       an Xvfb started here (goal <= 0.3); left out when Xvfb is missing
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/render.h"
#include "platform/sprite.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

const std::string kAtlas = BIMZEL_SOURCE_DIR "/tests/fixtures/render/atlas/atlas.json";

using bench::figure;

double seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

struct Placed {
  const char* sprite;
  float x, y;  // world
  int order;
};

// --- scene against raw copies ------------------------------------------------------------

void drawBench() {
  constexpr int kW = 1920, kH = 1080, kSprites = 1000, kPairs = 120;
  bz::rng().seed(7);
  std::vector<Placed> placed;
  for (int i = 0; i < kSprites; ++i)
    placed.push_back({i % 2 ? "disc" : "square", float(bz::rng().value(-9.3, 9.3)),
                      float(bz::rng().value(-5.1, 5.1)), bz::rng().range(0, 10)});

  bz::EngineConfig cfg;
  cfg.screenWidth = kW;
  cfg.screenHeight = kH;
  bz::Engine engine(cfg);
  bz::Renderer& renderer = engine.service<bz::Renderer>();
  renderer.addAtlas(bz::atlasIndex(kAtlas));
  bz::GameObject* cam = engine.createObject("Main Camera");
  cam->setTag("MainCamera");
  cam->setPosition({0, 0, -10});
  cam->add<bz::Camera>()->orthographicSize = 5.4f;  // 100 pixels per unit: sprites at their own size
  for (auto& p : placed) {
    bz::GameObject* o = engine.createObject("Sprite");
    o->setPosition({p.x, p.y, 0});
    auto* r = o->add<bz::SpriteRenderer>();
    r->sprite = p.sprite;
    r->sortingOrder = p.order;
  }
  engine.frame();

  // The raw loop: the same page, the same rectangles, in the order the scene draws them.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* raw = SDL_CreateSoftwareRenderer(surface);
  SDL_Texture* page = IMG_LoadTexture(raw, (fs::path(kAtlas).parent_path() / "atlas0.png").c_str());
  SDL_SetTextureBlendMode(page, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(page, SDL_ScaleModeLinear);
  std::vector<Placed> sorted = placed;
  std::stable_sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return a.order < b.order; });
  struct Copy {
    SDL_Rect src;
    SDL_FRect dst;
  };
  std::vector<Copy> copies;
  for (auto& p : sorted) {
    const bz::AtlasSprite* s = renderer.findSprite(p.sprite);
    const float w = float(s->w), h = float(s->h);
    copies.push_back(
        {{s->x, s->y, s->w, s->h}, {kW / 2.f + p.x * 100 - w / 2, kH / 2.f - p.y * 100 - h / 2, w, h}});
  }
  auto drawRaw = [&] {
    SDL_SetRenderDrawColor(raw, 32, 48, 64, 255);
    SDL_RenderClear(raw);
    for (auto& c : copies) SDL_RenderCopyF(raw, page, &c.src, &c.dst);
    SDL_RenderFlush(raw);
  };

  // Single frames, alternated so both sides see the same machine, and the fastest of each kept: on a
  // shared machine the slow samples are other people's work.
  double bestScene = 1e9, bestRaw = 1e9;
  for (int i = 0; i < kPairs; ++i) {
    auto t0 = Clock::now();
    renderer.drawFrame();
    auto t1 = Clock::now();
    drawRaw();
    auto t2 = Clock::now();
    bestScene = std::min(bestScene, seconds(t0, t1));
    bestRaw = std::min(bestRaw, seconds(t1, t2));
  }
  if (renderer.stats().quads != kSprites)
    std::fprintf(stderr, "render_bench: the scene drew %d quads, not %d\n", renderer.stats().quads, kSprites);
  figure("draw_scene_vs_raw", bestScene / bestRaw, "ratio");
  figure("draw_scene_ms", bestScene * 1000, "ms");
  SDL_DestroyTexture(page);
  SDL_DestroyRenderer(raw);
  SDL_FreeSurface(surface);
}

// --- window cold start -----------------------------------------------------------------

// Seconds until the app says its first frame is on the screen, or -1.
double coldStart(const std::string& app, const std::string& display) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  auto t0 = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    dup2(fds[1], 2);
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 1);
    setenv("DISPLAY", display.c_str(), 1);
    setenv("BIMZEL_WINDOW_FRAMES", "1", 1);
    execl(app.c_str(), app.c_str(), nullptr);
    _exit(127);
  }
  close(fds[1]);
  std::string out;
  char buf[256];
  double at = -1;
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) {
    out.append(buf, size_t(n));
    if (at < 0 && out.find("first frame on screen") != std::string::npos) at = seconds(t0, Clock::now());
  }
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (at < 0) std::fprintf(stderr, "render_bench: the window app did not draw:\n%s", out.c_str());
  return at;
}

void coldStartBench() {
  if (!bench::onPath("Xvfb")) {
    std::fprintf(stderr, "render_bench: no Xvfb, window_cold_start left out\n");
    return;
  }
  const fs::path app = bench::buildDir() / "bimzel";
  std::string display;
  pid_t xvfb = bench::startXvfb("1280x720x24", display);
  if (xvfb <= 0) {
    std::fprintf(stderr, "render_bench: Xvfb did not start\n");
    return;
  }
  coldStart(app.string(), display);  // the first run also warms the file cache
  std::vector<double> runs;
  for (int i = 0; i < 5; ++i)
    if (double s = coldStart(app.string(), display); s >= 0) runs.push_back(s);
  bench::stopXvfb(xvfb);
  if (runs.empty()) return;
  std::sort(runs.begin(), runs.end());
  figure("window_cold_start", runs[runs.size() / 2], "s");
}

}  // namespace

int main() {
  bz::setLogToStderr(false);
  drawBench();
  coldStartBench();
  return 0;
}
