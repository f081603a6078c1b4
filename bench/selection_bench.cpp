// The selection screen under a swipe: a finger drags the games view's sixteen pages back and
// forth, lets go, and the pages ease into place, every page and title drawn each frame.
//   swipe_update_ms_p50                the engine frame alone (input, page view, tweens, animators)
//   swipe_frame_ms_p50 / _p95 / _max   one frame (engine frame + drawing) offscreen at 1920x1080
//                                      with the software renderer, as headless runs draw (and the
//                                      window on machines of two cores or fewer)
//   swipe_quads                        quads drawn per frame (all pages: nothing is culled)
//   window_swipe_frame_ms_p95 / _max   the same frames in a window on an Xvfb display started
//                                      here, at the window's own 1280x720 and full screen at
//                                      1920x1080 (_1080), with the renderer the window app would
//                                      pick, each frame presented and waited for; left out without
//                                      Xvfb
//   window_swipe_fps                   1000 / window_swipe_frame_ms_p95: at 60 or more a swipe
//                                      keeps up with the screen (the machine is shared: compare
//                                      runs made together)
#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/render.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kW = 1920, kH = 1080;

using bench::figure;

// The engine on the games view of "Selection screen".
std::unique_ptr<bz::Engine> selectionScreen(int w = kW, int h = kH) {
  bz::EngineConfig cfg;
  cfg.contentDir = (bench::buildDir() / "content").string();
  cfg.screenWidth = w;
  cfg.screenHeight = h;
  auto engine = std::make_unique<bz::Engine>(cfg);
  if (std::string err = engine->loadSceneNow("Selection screen"); !err.empty()) {
    std::fprintf(stderr, "selection_bench: %s\n", err.c_str());
    return nullptr;
  }
  engine->findPath("/Main Camera")->setPosition({0, -9.6f, -10});
  engine->frame();
  return engine;
}

// One swipe cycle, frame by frame: lands, drags 1.6 pages left over 0.5 s, back 0.8 page, lifts,
// then lets the pages ease; 72 frames in all.
struct Swipe {
  int frame = 0;
  void feed(bz::Engine& e) {
    bz::Camera* cam = bz::Camera::main();
    auto at = [&](float x) { return cam->worldToScreen({x, -9.6f, 0}); };
    bz::Input& in = e.service<bz::Input>();
    const int f = frame++ % 72;
    if (f == 0) in.feed({0, bz::RawTouch::Down, at(8)});
    if (f >= 1 && f <= 30) in.feed({0, bz::RawTouch::Move, at(8 - 19.2f * float(f) / 30)});
    if (f > 30 && f <= 45) in.feed({0, bz::RawTouch::Move, at(-11.2f + 9.6f * float(f - 30) / 15)});
    if (f == 46) in.feed({0, bz::RawTouch::Up, at(-1.6f)});
  }
};

struct Stats {
  double p50 = 0, p95 = 0, max = 0;
};

Stats summarize(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  if (ms.empty()) return {};
  return {ms[ms.size() / 2], ms[size_t(double(ms.size() - 1) * 0.95)], ms.back()};
}

void offscreen() {
  bz::setLogToStderr(false);
  auto engine = selectionScreen();
  if (!engine) return;
  bz::Renderer& r = engine->service<bz::Renderer>();
  r.drawFrame();  // textures made
  Swipe swipe;
  for (int i = 0; i < 72; ++i) {  // a cycle to warm up
    swipe.feed(*engine);
    engine->frame();
    r.drawFrame();
  }
  std::vector<double> ms, upd;
  int quads = 0;
  for (int i = 0; i < 72 * 5; ++i) {
    swipe.feed(*engine);
    auto t0 = Clock::now();
    engine->frame();
    auto t1 = Clock::now();
    r.drawFrame();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    upd.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    quads = std::max(quads, r.stats().quads);
  }
  figure("swipe_update_ms_p50", summarize(upd).p50, "ms");
  Stats s = summarize(ms);
  figure("swipe_frame_ms_p50", s.p50, "ms");
  figure("swipe_frame_ms_p95", s.p95, "ms");
  figure("swipe_frame_ms_max", s.max, "ms");
  figure("swipe_quads", quads, "quads");
}

// The renderer the window app takes (platform/window.cpp): accelerated, except OpenGL on a
// software rasteriser with two cores or fewer, where SDL's software renderer is faster.
SDL_Renderer* windowRenderer(SDL_Window* w, std::string& name) {
  if (SDL_Renderer* r = SDL_CreateRenderer(w, -1, SDL_RENDERER_ACCELERATED)) {
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(r, &info);
    name = info.name ? info.name : "?";
    if (SDL_GetCPUCount() > 2) return r;
    SDL_DestroyRenderer(r);
  }
  name = "software";
  return SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE);
}

void windowFrames(int w, int h, const char* suffix) {
  SDL_Window* win = SDL_CreateWindow("Bimzel bench", 0, 0, w, h, 0);
  std::string name;
  SDL_Renderer* sdl = win ? windowRenderer(win, name) : nullptr;
  auto engine = sdl ? selectionScreen(w, h) : nullptr;
  if (engine) {
    bz::Renderer& r = engine->service<bz::Renderer>();
    r.attach(sdl);
    Swipe swipe;
    std::vector<double> ms;
    Uint32 pixel = 0;
    SDL_Rect one{0, 0, 1, 1};
    for (int i = 0; i < 72 * 6; ++i) {
      swipe.feed(*engine);
      auto t0 = Clock::now();
      engine->frame();
      r.drawFrame();
      SDL_RenderPresent(sdl);
      // GL queues its work: reading a pixel back waits for the frame to be finished.
      SDL_RenderReadPixels(sdl, &one, SDL_PIXELFORMAT_ARGB8888, &pixel, 4);
      if (i >= 72) ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    Stats s = summarize(ms);
    std::fprintf(stderr, "selection_bench: %dx%d window, renderer %s, %d cores\n", w, h, name.c_str(),
                 SDL_GetCPUCount());
    figure(std::string("window_swipe_frame_ms_p95") + suffix, s.p95, "ms");
    figure(std::string("window_swipe_frame_ms_max") + suffix, s.max, "ms");
    figure(std::string("window_swipe_fps") + suffix, s.p95 > 0 ? 1000.0 / s.p95 : 0, "fps");
    engine.reset();  // its textures belong to the renderer below
  }
  if (sdl) SDL_DestroyRenderer(sdl);
  if (win) SDL_DestroyWindow(win);
}

void windowed() {
  if (!bench::onPath("Xvfb")) {
    std::fprintf(stderr, "selection_bench: no Xvfb, the window figures are left out\n");
    return;
  }
  std::string display;
  pid_t xvfb = bench::startXvfb("1920x1080x24", display);
  if (xvfb <= 0) {
    std::fprintf(stderr, "selection_bench: Xvfb did not start\n");
    return;
  }
  setenv("DISPLAY", display.c_str(), 1);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
    windowFrames(1280, 720, "");
    windowFrames(1920, 1080, "_1080");
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  } else {
    std::fprintf(stderr, "selection_bench: no window on %s: %s\n", display.c_str(), SDL_GetError());
  }
  bench::stopXvfb(xvfb);
}

}  // namespace

int main() {
  offscreen();
  windowed();
  return 0;
}
