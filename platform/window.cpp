// The desktop window: the app in real time, in a resizable 16:9 window (1280x720 to start) or full
// screen, fed by the mouse, real multi-touch and the keyboard.
//
// Keys: F11 toggles full screen. A child must not leave by accident, so Escape and every other key
// do nothing on their own; holding Escape for 3 seconds quits (the window manager's close button
// quits too). Arrow keys tilt the device when the machine has no accelerometer, Shift mirrors a
// second finger (input.h).
//
// Time: the engine runs its fixed step (1/fps) against the wall clock: elapsed time accumulates, as
// many frames run as fit (at most 4 per loop, so a long stall is dropped rather than replayed in a
// rush), then one picture is drawn. Vsync paces the loop when the renderer has it, a short sleep
// otherwise.
//
// Renderer choice: the first accelerated renderer, with vsync; but when it is OpenGL on a software
// rasteriser (llvmpipe, softpipe, swrast) and the machine has two cores or fewer, SDL's software
// renderer draws faster and is taken instead. BIMZEL_RENDERER=software or =accelerated overrides.
//
// For tests and benchmarks (hidden): BIMZEL_WINDOW_FRAMES=N quits with status 0 after N drawn
// frames, printing "bimzel: first frame on screen after S s" to stderr once the first is presented;
// BIMZEL_WINDOW_SHOT=FILE writes the last of them as a PNG.
#include "platform/window.h"

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "platform/app_services.h"
#include "platform/automation.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/render.h"

namespace bz {
namespace {

using Clock = std::chrono::steady_clock;
// Taken while the program's static objects are made, which is as close to its start as we get.
const Clock::time_point g_processStart = Clock::now();

constexpr double kQuitHoldSeconds = 3.0;
constexpr int kMaxFramesPerLoop = 4;

std::string envOr(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v && *v ? v : fallback;
}

bool containsAny(const std::string& s, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (s.find(w) != std::string::npos) return true;
  return false;
}

// The GL_RENDERER string of the current GL context, if the renderer uses OpenGL.
std::string glRendererName() {
  using GetString = const unsigned char* (*)(unsigned int);
  auto fn = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (!fn) return {};
  const unsigned char* s = fn(0x1F01);  // GL_RENDERER
  return s ? reinterpret_cast<const char*>(s) : "";
}

SDL_Renderer* createRenderer(SDL_Window* window, std::string& described) {
  const std::string want = envOr("BIMZEL_RENDERER", "");
  if (want != "software") {
    if (SDL_Renderer* r =
            SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC)) {
      SDL_RendererInfo info{};
      SDL_GetRendererInfo(r, &info);
      std::string name = info.name ? info.name : "?";
      std::string gl = std::strncmp(name.c_str(), "opengl", 6) == 0 ? glRendererName() : "";
      const bool softGl = containsAny(gl, {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"});
      if (want == "accelerated" || !softGl || SDL_GetCPUCount() > 2) {
        described = name + (gl.empty() ? "" : " (" + gl + ")");
        return r;
      }
      SDL_DestroyRenderer(r);
      described = "software (" + name + " on " + gl + " is slower with " + std::to_string(SDL_GetCPUCount()) +
                  " cores)";
    }
  }
  // Without this SDL would first open a hidden GL window to judge the driver (about 0.1 s).
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (r && described.empty()) described = "software";
  return r;
}

class Window {
 public:
  explicit Window(const RunOptions& o) : options_(o) {}
  ~Window() {
    if (accel_) SDL_SensorClose(accel_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    // SDL_Quit also lets go of the D-Bus connection SDL opened for the screen saver.
    SDL_Quit();
  }

  int run() {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("SDL_VIDEODRIVER")) {
      std::fprintf(
          stderr,
          "bimzel: no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set); to run "
          "without one, use --headless (see --help)\n");
      return 1;
    }
    // The engine first: its content folder tells where the atlas is, whose pages then decode on worker
    // threads while the window and its GL context come up (the two take about as long).
    EngineConfig cfg;
    cfg.headless = false;
    cfg.fps = options_.fps;
    cfg.contentDir = options_.contentDir;
    cfg.deterministicLoads = false;
    // A window run is played, not replayed: a fresh seed unless one was asked for.
    cfg.seed = options_.seed != 1 ? options_.seed : std::random_device{}();
    rng().seed(cfg.seed);
    Engine engine(cfg);
    prefetchAtlasPages(engine.contentPath("atlas/atlas.json"));
    // Whatever way this run ends, no page decoder may outlive it.
    struct PrefetchDrop {
      ~PrefetchDrop() { dropAtlasPrefetch(); }
    } prefetchDrop;

    // Only X11 to try: SDL would probe Wayland too, whose library prints its own complaint.
    if (!std::getenv("WAYLAND_DISPLAY") && !std::getenv("SDL_VIDEODRIVER"))
      SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      std::fprintf(stderr,
                   "bimzel: no display to open a window on (%s); to run without one, use --headless\n",
                   SDL_GetError());
      return 1;
    }
    if (noDisplay()) {
      const char* x = std::getenv("DISPLAY");
      const char* w = std::getenv("WAYLAND_DISPLAY");
      std::fprintf(stderr,
                   "bimzel: cannot reach the display (DISPLAY=%s, WAYLAND_DISPLAY=%s); to run without one, "
                   "use --headless\n",
                   x ? x : "", w ? w : "");
      return 1;
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow("Bimzel", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 720, flags);
    if (!window_) {
      std::fprintf(stderr, "bimzel: cannot open a window (%s); to run without one, use --headless\n",
                   SDL_GetError());
      return 1;
    }
    SDL_SetWindowMinimumSize(window_, 320, 180);
    std::string described;
    renderer_ = createRenderer(window_, described);
    if (!renderer_) {
      std::fprintf(stderr, "bimzel: no renderer for the window (%s); to run without one, use --headless\n",
                   SDL_GetError());
      return 1;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    vsync_ = info.flags & SDL_RENDERER_PRESENTVSYNC;
    SDL_DisableScreenSaver();
    openAccelerometer();

    int w = 1280, h = 720;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    engine.setScreenSize(w, h);
    setupServices(engine, options_);
    log("window: " + std::to_string(w) + "x" + std::to_string(h) + ", renderer " + described);
    loadFirstScene(engine);
    Renderer& renderer = engine.service<Renderer>();
    renderer.attach(renderer_);

    const long framesToRun = std::atol(envOr("BIMZEL_WINDOW_FRAMES", "0").c_str());
    const double step = 1.0 / std::max(1, options_.fps);
    double pending = step;  // the first frame runs at once
    Clock::time_point last = Clock::now();
    long drawn = 0;
    while (!quit_) {
      pumpEvents(engine);
      if (quit_) break;
      const Clock::time_point t = Clock::now();
      pending += std::chrono::duration<double>(t - last).count();
      last = t;
      pending = std::min(pending, step * kMaxFramesPerLoop);
      int ran = 0;
      while (pending >= step && ran < kMaxFramesPerLoop) {
        followWindowSize(engine);
        engine.frame();
        pending -= step;
        ++ran;
      }
      if (ran == 0) {
        // Nothing changed since the last picture.
        SDL_Delay(1);
        continue;
      }
      renderer.drawFrame();
      SDL_RenderPresent(renderer_);
      if (++drawn == 1 && framesToRun > 0)
        std::fprintf(stderr, "bimzel: first frame on screen after %.3f s\n",
                     std::chrono::duration<double>(Clock::now() - g_processStart).count());
      if (framesToRun > 0 && drawn >= framesToRun) {
        const std::string shot = envOr("BIMZEL_WINDOW_SHOT", "");
        if (!shot.empty()) {
          std::string err = renderer.screenshot(shot);
          if (!err.empty()) log("window: screenshot: " + err);
        }
        break;
      }
      if (!vsync_) {
        const double left = step - pending - std::chrono::duration<double>(Clock::now() - last).count();
        if (left > 0.002) SDL_Delay(Uint32((left - 0.001) * 1000));
      }
    }
    shutdownServices();
    return 0;
  }

 private:
  bool noDisplay() const {
    const char* d = SDL_GetCurrentVideoDriver();
    if (!d) return true;
    // With no display SDL falls back to its invisible drivers by itself; only an explicit choice counts.
    const bool invisible = std::strcmp(d, "offscreen") == 0 || std::strcmp(d, "dummy") == 0;
    return invisible && !std::getenv("SDL_VIDEODRIVER");
  }

  void loadFirstScene(Engine& engine) {
    std::string err, what;
    if (!options_.sceneFile.empty()) {
      what = "scene file " + options_.sceneFile;
      err = engine.loadSceneFileNow(options_.sceneFile);
    } else {
      std::string name = options_.scene.empty() ? engine.catalogue().startScene() : options_.scene;
      what = "scene \"" + name + "\"";
      err = engine.loadSceneNow(name);
    }
    if (!err.empty()) log("window: " + what + " not loaded: " + err);
  }

  void followWindowSize(Engine& engine) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    if (w > 0 && h > 0 && (w != engine.screenWidth() || h != engine.screenHeight()))
      engine.setScreenSize(w, h);
  }

  void openAccelerometer() {
    if (SDL_InitSubSystem(SDL_INIT_SENSOR) != 0) return;
    for (int i = 0; i < SDL_NumSensors(); ++i)
      if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL)
        if ((accel_ = SDL_SensorOpen(i))) return;
  }

  // Mouse positions come in window points; the engine works in drawable pixels.
  Vec2 toPixels(int x, int y) const {
    int ww = 1, wh = 1, pw = 1, ph = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GetRendererOutputSize(renderer_, &pw, &ph);
    return {float(x) * float(pw) / float(std::max(1, ww)), float(y) * float(ph) / float(std::max(1, wh))};
  }

  void pumpEvents(Engine& engine) {
    Input& in = engine.service<Input>();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      switch (e.type) {
        case SDL_QUIT:
          quit_ = true;
          break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
          key(e.key, in);
          break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
          if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
            in.mouseButton(e.type == SDL_MOUSEBUTTONDOWN, toPixels(e.button.x, e.button.y));
          break;
        case SDL_MOUSEMOTION:
          if (e.motion.which != SDL_TOUCH_MOUSEID) in.mouseMove(toPixels(e.motion.x, e.motion.y));
          break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
          if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
          const RawTouch::Kind kind = e.type == SDL_FINGERDOWN ? RawTouch::Down
                                      : e.type == SDL_FINGERUP ? RawTouch::Up
                                                               : RawTouch::Move;
          const Vec2 pos{e.tfinger.x * float(engine.screenWidth()),
                         e.tfinger.y * float(engine.screenHeight())};
          in.screenFinger(int64_t(e.tfinger.touchId), int64_t(e.tfinger.fingerId), kind, pos);
          break;
        }
        case SDL_WINDOWEVENT:
          if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            in.focusLost();
            escapeHeldSince_.reset();
          }
          break;
        case SDL_SENSORUPDATE:
          if (accel_ && e.sensor.which == SDL_SensorGetInstanceID(accel_)) {
            // SDL reports the reaction to gravity (+y upright); ours is gravity itself, in g.
            const float g = SDL_STANDARD_GRAVITY;
            in.setAcceleration({-e.sensor.data[0] / g, -e.sensor.data[1] / g, -e.sensor.data[2] / g});
          }
          break;
        default:
          break;
      }
    }
    if (escapeHeldSince_ &&
        std::chrono::duration<double>(Clock::now() - *escapeHeldSince_).count() >= kQuitHoldSeconds)
      quit_ = true;
  }

  void key(const SDL_KeyboardEvent& k, Input& in) {
    const bool down = k.type == SDL_KEYDOWN;
    switch (k.keysym.sym) {
      case SDLK_F11:
        if (down && !k.repeat) {
          const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
          SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        }
        break;
      case SDLK_ESCAPE:
        if (!down)
          escapeHeldSince_.reset();
        else if (!k.repeat)
          escapeHeldSince_ = Clock::now();
        break;
      case SDLK_LSHIFT:
      case SDLK_RSHIFT:
        in.mirrorKey(down || (SDL_GetModState() & KMOD_SHIFT));
        break;
      case SDLK_LEFT:
      case SDLK_RIGHT:
      case SDLK_UP:
      case SDLK_DOWN:
        if (!accel_) {
          const Uint8* keys = SDL_GetKeyboardState(nullptr);
          in.keyTilt(keys[SDL_SCANCODE_LEFT], keys[SDL_SCANCODE_RIGHT], keys[SDL_SCANCODE_UP],
                     keys[SDL_SCANCODE_DOWN]);
        }
        break;
      default:
        break;
    }
  }

  const RunOptions& options_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Sensor* accel_ = nullptr;
  bool vsync_ = false;
  bool quit_ = false;
  std::optional<Clock::time_point> escapeHeldSince_;
};

}  // namespace

int runWindow(const RunOptions& options) {
  Window w(options);
  return w.run();
}

}  // namespace bz
