// The headless input commands: touch, tap, drag, pointer, tilt and monkey. Coordinates are
// world units of the main camera, turned into screen pixels and fed through Input like the
// window's events.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/automation.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/random.h"

namespace bz {
namespace {

// The view a scene without a camera would have: the default orthographic size, centred on 0, 0.
Vec2 toScreen(Engine& e, Vec2 world) {
  // Uses the live camera whenever there is one; the fixed view below is only the fallback.
  if (Camera* cam = Camera::main()) return cam->worldToScreen(world);
  static Engine* told = nullptr;
  // The message is logged again only when the engine differs from the last one told, so a long
  // script does not repeat it for every point.
  if (told != &e) {
    log("input: the scene has no camera; world points are placed as seen from 0, 0 with 5.4 units above and "
        "below");
    told = &e;
  }
  // Screen y runs down, so world y is subtracted. On a 1920 x 1080 screen ppu is 100, and world
  // (1, 2) lands at pixel (1060, 340).
  const float ppu = float(e.screenHeight()) / (2 * 5.4f);
  return {e.screenWidth() / 2.0f + world.x * ppu, e.screenHeight() / 2.0f - world.y * ppu};
}

// TARGET at args[i]: two numbers X Y, or an object path (its world position).
std::string target(Runner& r, const ScriptLine& l, size_t& i, Vec2& out) {
  // Moves i past what it used, so the caller can read on from there: in "drag 1 2 3 4 0.5" the
  // first target leaves i at 2, the second at 4, where the seconds are. On an error i stays put.
  double x, y;
  if (i + 1 < l.args.size() && parseDouble(l.args[i], x) && parseDouble(l.args[i + 1], y)) {
    out = {float(x), float(y)};
    i += 2;
    return "";
  }
  if (i >= l.args.size()) return l.command + " needs a target: an object path or X Y";
  const std::string path = unquote(l.args[i]);
  // A lone number is reported as a missing Y instead of being looked up as an object path.
  if (parseDouble(path, x))
    return l.command + ": a target of two numbers needs both X and Y, got only " + path;
  GameObject* o = r.engine().findPath(path);
  if (!o) return l.command + ": no object at " + path;
  out = o->position().xy();
  ++i;
  return "";
}

std::string touchCommand(Runner& r, const ScriptLine& l) {
  double f, x, y;
  // The upper limit keeps the conversion to int in range, and the floor test turns away fractions
  // and NaN.
  if (!parseDouble(l.args[0], f) || f < 0 || f != std::floor(f) || f > 1e6)
    return "touch FINGER must be a whole number from 0, got " + l.args[0];
  if (!parseDouble(l.args[2], x) || !parseDouble(l.args[3], y))
    return "touch takes FINGER PHASE X Y (numbers)";
  const std::string& phase = l.args[1];
  RawTouch t;
  t.finger = int(f);
  t.position = toScreen(r.engine(), {float(x), float(y)});
  if (phase == "began") {
    t.kind = RawTouch::Down;
  } else if (phase == "moved") {
    t.kind = RawTouch::Move;
  } else if (phase == "stationary") {
    return "";  // a finger that is down stays where it is
  } else if (phase == "ended") {
    t.kind = RawTouch::Up;
  } else if (phase == "cancelled") {
    t.kind = RawTouch::Cancel;
  } else {
    return "touch PHASE is began, moved, stationary, ended or cancelled, got " + phase;
  }
  // Only queues the event. Unlike tap and drag, this command runs no frames, so the script has to
  // advance before the touch shows.
  r.engine().service<Input>().feed(t);
  return "";
}

std::string tapCommand(Runner& r, const ScriptLine& l) {
  size_t i = 0;
  Vec2 at;
  if (std::string err = target(r, l, i, at); !err.empty()) return err;
  // A target takes one or two arguments, so the count registered for the command cannot catch a
  // path followed by something extra; this does.
  if (i != l.args.size()) return "tap takes one TARGET: an object path or X Y";
  Input& in = r.engine().service<Input>();
  const Vec2 p = toScreen(r.engine(), at);
  in.feed({0, RawTouch::Down, p});
  // The first frame shows began and the second stationary, so behaviours see the finger resting
  // before the last frame shows it ended.
  r.frames(2);
  in.feed({0, RawTouch::Up, p});
  r.frames(1);
  return "";
}

std::string dragCommand(Runner& r, const ScriptLine& l) {
  size_t i = 0;
  Vec2 from, to;
  if (std::string err = target(r, l, i, from); !err.empty()) return err;
  if (std::string err = target(r, l, i, to); !err.empty()) return err;
  double seconds = 0.5;
  if (i < l.args.size()) {
    if (!parseDouble(l.args[i], seconds) || seconds < 0)
      return "drag SECONDS must be a number from 0, got " + l.args[i];
    ++i;
  }
  if (i != l.args.size()) return "drag takes FROM TO [SECONDS]";
  Input& in = r.engine().service<Input>();
  // At least one move, even for 0 seconds. The 1e-9 keeps a rounding error from adding a frame: a
  // quotient of 30.0000000001 still gives 30 steps.
  const int steps = std::max(1, int(std::ceil(seconds / r.engine().deltaTime() - 1e-9)));
  // Both ends are fixed in pixels before any frame runs, so a camera or object that moves during
  // the drag does not bend the path.
  const Vec2 a = toScreen(r.engine(), from), b = toScreen(r.engine(), to);
  in.feed({0, RawTouch::Down, a});
  r.frames(1);
  for (int s = 1; s <= steps; ++s) {
    const float t = float(s) / float(steps);
    // The last step feeds b itself, so float rounding cannot leave the finger short of the target.
    // Four steps go to 1/4, 1/2 and 3/4 of the way, then b.
    in.feed({0, RawTouch::Move, s == steps ? b : a + (b - a) * t});
    r.frames(1);
  }
  in.feed({0, RawTouch::Up, b});
  r.frames(1);
  return "";
}

std::string pointerCommand(Runner& r, const ScriptLine& l) {
  double x, y;
  if (!parseDouble(l.args[1], x) || !parseDouble(l.args[2], y))
    return "pointer takes down|move|up X Y (numbers)";
  RawPointer p;
  p.position = toScreen(r.engine(), {float(x), float(y)});
  const std::string& k = l.args[0];
  if (k == "down") {
    p.kind = RawPointer::Down;
  } else if (k == "move") {
    p.kind = RawPointer::Move;
  } else if (k == "up") {
    p.kind = RawPointer::Up;
  } else {
    return "pointer takes down, move or up, got " + k;
  }
  r.engine().service<Input>().feedPointer(p);
  return "";
}

std::string tiltCommand(Runner& r, const ScriptLine& l) {
  double x, y, z;
  if (!parseDouble(l.args[0], x) || !parseDouble(l.args[1], y) || !parseDouble(l.args[2], z))
    return "tilt takes X Y Z (numbers)";
  r.engine().service<Input>().setAcceleration({float(x), float(y), float(z)});
  return "";
}

// --- monkey ---------------------------------------------------------------------------------

// A child at the screen: taps, double taps, fingers left lying, drags and swipes across the
// screen, a palm of several fingers, fingers taken away by the system; never more than
// `fingers` at once, counting the touches that show ended in a frame.
class Monkey {
 public:
  // A width and height of at least 1 keep the upper bounds in clamp() from falling below 0. The
  // generator is held by reference, so every draw here advances the shared one.
  Monkey(Runner& r, int fingers)
      : r_(r),
        in_(r.engine().service<Input>()),
        rng_(rng()),
        max_(fingers),
        w_(float(std::max(1, r.engine().screenWidth()))),
        h_(float(std::max(1, r.engine().screenHeight()))) {}

  // The order within a batch matters: ids that have cooled down are freed first, fingers already
  // down move or lift next, and new ones start last, so a new finger is not advanced in the batch
  // that pressed it.
  uint64_t run(int64_t frames) {
    for (int64_t f = 0; f < frames; ++f) {
      beginBatch();
      advance();
      startSome();
      r_.frames(1);
    }
    // Every finger lifts; frames run until the last ended touch is gone.
    beginBatch();
    // lift() adds to cooling_ and leaves down_ alone, so this loop is valid and the list is
    // cleared afterwards.
    for (const Finger& g : down_) lift(g, false);
    down_.clear();
    later_.clear();
    // One frame always runs to apply the lifts. The limit of 8 ends the loop even if a finger fed
    // by something else stays down.
    for (int f = 0; f < 8 && (f == 0 || in_.touchCount() > 0 || in_.pointerHeld()); ++f) r_.frames(1);
    return events_;
  }

 private:
  enum class Plan { Tap, Hold, Drag };
  // pos is the last position fed for the finger, and lift() reuses it, so a finger lifts where it
  // was last seen.
  struct Finger {
    int id;
    Plan plan;
    Vec2 pos, to;
    int left;        // frames until it lifts
    int moveFrames;  // drag: frames still moving
    bool cancel;
    bool twice;  // a double tap: a second tap follows
  };
  // A waiting second tap holds no finger id and does not count in room().
  struct Later {
    int in;  // batches from now
    Vec2 pos;
  };
  // An id whose ended touch is still to be shown. It counts as taken, so the same id does not go
  // down again in that frame.
  struct Cooling {
    int id, batches;
  };

  Vec2 clamp(Vec2 p) const { return {std::clamp(p.x, 0.0f, w_ - 1), std::clamp(p.y, 0.0f, h_ - 1)}; }
  Vec2 anywhere() { return {rng_.value(0, w_ - 1), rng_.value(0, h_ - 1)}; }
  Vec2 near(Vec2 p, float r) { return clamp({p.x + rng_.value(-r, r), p.y + rng_.value(-r, r)}); }
  bool chance(int percent) { return rng_.range(0, 100) < percent; }

  void feed(int id, RawTouch::Kind k, Vec2 p) {
    in_.feed({id, k, p});
    ++events_;
  }

  bool taken(int id) const {
    for (const Finger& g : down_)
      if (g.id == id) return true;
    for (const Cooling& c : cooling_)
      if (c.id == id) return true;
    return false;
  }
  int freeId() const {
    int id = 0;
    while (taken(id)) ++id;
    return id;
  }
  // With max_ 3, two fingers down and one just lifted, there is no room until the next batch.
  int room() const { return max_ - int(down_.size()) - int(cooling_.size()); }

  void beginBatch() {
    for (Cooling& c : cooling_) --c.batches;
    std::erase_if(cooling_, [](const Cooling& c) { return c.batches <= 0; });
  }

  // Does not take the finger out of down_; the caller does. One batch of cooling covers the frame
  // that shows the touch ended.
  void lift(const Finger& g, bool cancel) {
    feed(g.id, cancel ? RawTouch::Cancel : RawTouch::Up, g.pos);
    cooling_.push_back({g.id, 1});
  }

  // Callers check room() first; nothing here enforces the limit.
  void press(Plan plan, Vec2 at, int frames, bool twice = false) {
    Finger g{freeId(), plan, at, at, std::max(1, frames), 0, chance(7), twice};
    if (plan == Plan::Drag) {
      g.to = chance(30) ? anywhere() : near(at, w_ / 3);
      // advance() counts left down and lifts before it moves, so a drag with left 8 makes 7 moves
      // and lifts on the eighth call.
      g.moveFrames = g.left - 1;
    }
    feed(g.id, RawTouch::Down, at);
    down_.push_back(g);
  }

  void advance() {
    std::vector<Finger> still;
    for (Finger& g : down_) {
      // A finger lifts or moves in a batch, not both, so it gets at most one event per frame here.
      if (--g.left <= 0) {
        if (g.twice && !g.cancel) later_.push_back({rng_.range(2, 8), near(g.pos, 12)});
        lift(g, g.cancel);
        continue;
      }
      if (g.plan == Plan::Drag && g.moveFrames > 0) {
        // Covering 1/moveFrames of what remains gives equal steps: 70 pixels in 7 moves is 70/7,
        // then 60/6, and so on, and the last move lands on the target.
        g.pos = clamp(g.pos + (g.to - g.pos) * (1.0f / float(g.moveFrames)));
        --g.moveFrames;
        feed(g.id, RawTouch::Move, g.pos);
      } else if (g.plan == Plan::Hold && chance(20)) {
        g.pos = near(g.pos, 3);  // a resting finger is never quite still
        feed(g.id, RawTouch::Move, g.pos);
      }
      still.push_back(g);
    }
    down_.swap(still);
    // Second taps start after the fingers above moved on, so they are not advanced at once.
    for (Later& l : later_) --l.in;
    // Erasing shifts the next entry into place i, so i only advances past entries that stay.
    for (size_t i = 0; i < later_.size();) {
      if (later_[i].in > 0) {
        ++i;
        continue;
      }
      // press() appends to down_, so this has to come after the swap or the finger would be lost.
      // A tap that finds no room is dropped, not postponed.
      if (room() > 0) press(Plan::Tap, later_[i].pos, rng_.range(1, 4));
      later_.erase(later_.begin() + long(i));
    }
  }

  void startSome() {
    // An empty screen gets a new gesture more readily than one already being touched.
    if (room() <= 0 || !chance(down_.empty() ? 35 : 12)) return;
    const int pick = rng_.range(0, 100);
    // The limits are cumulative: a pick of 60 passes 28, 40 and 52 and becomes a slow drag, which
    // has a share of 20.
    if (pick < 28) {
      press(Plan::Tap, anywhere(), rng_.range(1, 7));
    } else if (pick < 40) {
      press(Plan::Tap, anywhere(), rng_.range(1, 4), true);
    } else if (pick < 52) {
      press(Plan::Hold, anywhere(), rng_.range(30, 180));
    } else if (pick < 72) {
      press(Plan::Drag, anywhere(), rng_.range(8, 60));
    } else if (pick < 80) {
      press(Plan::Drag, anywhere(), rng_.range(3, 7));  // a swipe
    } else if (pick < 88) {
      // A tap so short that the finger is up again before the next frame.
      const int id = freeId();
      const Vec2 p = anywhere();
      feed(id, RawTouch::Down, p);
      feed(id, RawTouch::Up, p);
      // Two batches, because Input shows began in one frame and ended in the next. The finger
      // never enters down_, so advance() does not lift it again.
      cooling_.push_back({id, 2});
    } else {
      palm();
    }
  }

  void palm() {
    // Capped by the room left, since each finger of the palm uses a slot.
    const int n = std::min(rng_.range(3, 6), room());
    if (n < 1) return;
    const Vec2 centre = anywhere();
    const int hold = rng_.range(5, 40);
    const bool cancel = chance(40);
    for (int k = 0; k < n; ++k) {
      press(Plan::Hold, near(centre, 70), hold + rng_.range(0, 3));
      // press() has just appended this finger with its own chance of being cancelled; the whole
      // palm shares one outcome instead.
      down_.back().cancel = cancel;
    }
  }

  Runner& r_;
  Input& in_;
  Random& rng_;
  int max_;
  float w_, h_;
  std::vector<Finger> down_;
  std::vector<Later> later_;
  std::vector<Cooling> cooling_;
  uint64_t events_ = 0;
};

std::string monkeyCommand(Runner& r, const ScriptLine& l) {
  double seconds, fingers = 3;
  if (!parseDouble(l.args[0], seconds) || seconds < 0)
    return "monkey SECONDS must be a number from 0, got " + l.args[0];
  if (l.args.size() > 1 &&
      (!parseDouble(l.args[1], fingers) || fingers < 1 || fingers > 10 || fingers != std::floor(fingers)))
    return "monkey FINGERS must be a whole number from 1 to 10, got " + l.args[1];
  // 0 seconds gives 0 batches, and run() then only does its closing frame.
  const int64_t frames = int64_t(std::ceil(seconds / r.engine().deltaTime() - 1e-9));
  Monkey m(r, int(fingers));
  const uint64_t n = m.run(frames);
  log("monkey: " + std::to_string(n) + " touch events in " + l.args[0] + " s, up to " +
      std::to_string(int(fingers)) + " fingers");
  return "";
}

// The global below registers the commands when it is constructed at start-up. The two numbers are
// the fewest and most arguments; the handlers index args up to the lower one unchecked, so keep
// them in step.
struct InputCommands {
  InputCommands() {
    registerCommand("touch", {4, 4, touchCommand});
    registerCommand("tap", {1, 2, tapCommand});
    registerCommand("drag", {2, 5, dragCommand});
    registerCommand("pointer", {3, 3, pointerCommand});
    registerCommand("tilt", {3, 3, tiltCommand});
    registerCommand("monkey", {1, 2, monkeyCommand});
  }
} g_inputCommands;

}  // namespace
}  // namespace bz
