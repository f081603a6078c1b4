/*
 * Finds a solver by scene name and runs it against the live scene until a level-clear object
 * becomes active or time runs out. Solvers read objects and fields by walking the scene, then act
 * through Player, which turns moves into touches fed to Input and steps the Runner so that
 * simulated time passes. The drag-and-drop solver pairs resting pieces with labelled targets and
 * makes one move per step. The two commands wrap playScene, one for the current scene and one for
 * a tour from the selection screen. Solvers and commands register themselves during static
 * initialization.
 */
#include "kit/autoplay.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <sstream>

#include "kit/draging.h"
#include "kit/drop_target.h"
#include "kit/level_clear.h"
#include "kit/level_clear_p.h"
#include "platform/automation.h"
#include "platform/camera.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/random.h"
#include "platform/tween.h"
#include "shell/scene_flow.h"

namespace bz {

// --- registry ------------------------------------------------------------------------------------

namespace autoplay_impl {
struct SolverEntry {
  std::string scene;
  SolverFactory factory;
};

// A function-local static is built on first use, so solvers registered from static initializers in
// other source files find the list ready whatever the initialization order.
std::vector<SolverEntry>& solvers() {
  static std::vector<SolverEntry> s;
  return s;
}

// A star tries each remaining suffix, the empty one included, so a trailing star also matches
// nothing. For "tr*n" against "train", the rest "n" is tried on "ain", then "in", then "n", which
// matches.
bool globMatch(const char* p, const char* s) {
  for (; *p; ++p, ++s) {
    if (*p == '*') {
      for (const char* t = s;; ++t) {
        if (globMatch(p + 1, t)) return true;
        if (!*t) return false;
      }
    }
    if (!*s || (*p != '?' && *p != *s)) return false;
  }
  return !*s;
}

// The length test keeps the bare name "2" from being reduced to an empty one.
bool sceneMatches(const std::string& pattern, const std::string& name) {
  if (globMatch(pattern.c_str(), name.c_str())) return true;
  // The second scene set loads the same scenes under "2" + name.
  return name.size() > 1 && name[0] == '2' && globMatch(pattern.c_str(), name.c_str() + 1);
}
}  // namespace autoplay_impl

void registerSolver(const std::string& scene, SolverFactory factory) {
  autoplay_impl::solvers().push_back({scene, std::move(factory)});
}

// Within each pass the earliest registration wins. The first pass treats "train" as an exact match
// for "2train", so a separate "2train" entry is used only if it was registered before "train".
SolverFactory findSolver(const std::string& sceneName) {
  // Exact names first, so a game's own solver wins over a pattern that also matches it.
  for (auto& e : autoplay_impl::solvers())
    if (e.scene == sceneName ||
        (sceneName.size() > 1 && sceneName[0] == '2' && e.scene == sceneName.substr(1)))
      return e.factory;
  // Reached only when no exact name fits, so a broad pattern serves as a fallback.
  for (auto& e : autoplay_impl::solvers())
    if (autoplay_impl::sceneMatches(e.scene, sceneName)) return e.factory;
  return {};
}

bool hasSolver(const std::string& sceneName) { return bool(findSolver(sceneName)); }

// --- scene reading ---------------------------------------------------------------------------------

namespace autoplay_impl {
// Visits a parent before its children and does not skip inactive objects, so callers that need
// active ones must test for that themselves.
void walk(GameObject* o, const std::function<void(GameObject&)>& fn) {
  fn(*o);
  for (size_t i = 0; i < o->childCount(); ++i) walk(o->child(i), fn);
}

void walkScene(Engine& e, const std::function<void(GameObject&)>& fn) {
  for (GameObject* r : e.roots()) walk(r, fn);
}

// The level-clear objects of the loaded scenes, active or not.
std::vector<GameObject*> levelClearObjects(Engine& e) {
  std::vector<GameObject*> out;
  walkScene(e, [&](GameObject& o) {
    if (o.get<LevelClear>() || o.get<LevelClear_p>()) out.push_back(&o);
  });
  return out;
}

bool levelCleared(Engine& e) {
  for (GameObject* o : levelClearObjects(e))
    if (o->activeInHierarchy()) return true;
  return false;
}

// Reads a field through the class registry, so callers need no header of the game's class. A
// missing field and one that is not a string both give nullopt, which compares unequal to any
// string.
std::optional<std::string> stringField(const Behaviour& b, const std::string& field) {
  const FieldInfo* f = b.classInfo()->field(field);
  if (!f) return std::nullopt;
  json v = f->read(&b);
  if (!v.is_string()) return std::nullopt;
  return v.get<std::string>();
}

Vec2 toScreen(Engine& e, Vec2 world) {
  if (Camera* cam = Camera::main()) return cam->worldToScreen(world);
  // Without a camera the view is 10.8 units high, and screen y grows downwards. On a 1920 x 1080
  // screen that is 100 pixels per unit, so world (1, 1) becomes (1060, 440).
  const float ppu = float(e.screenHeight()) / (2 * 5.4f);
  return {e.screenWidth() / 2.0f + world.x * ppu, e.screenHeight() / 2.0f - world.y * ppu};
}

// Eases t at both ends of the 0 to 1 range: 0.25 gives about 0.16, 0.5 stays 0.5 and 1 stays 1.
float smoothstep(float t) { return t * t * (3 - 2 * t); }
}  // namespace autoplay_impl

Rect cameraView() {
  Camera* cam = Camera::main();
  if (!cam) return {-9.6f, -5.4f, 19.2f, 10.8f};
  Vec3 lo = cam->viewportToWorld({0, 0}), hi = cam->viewportToWorld({1, 1});
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

void feedTouch(Engine& e, int finger, RawTouch::Kind kind, Vec2 world) {
  Vec2 p = autoplay_impl::toScreen(e, world);
  // The last valid pixel is size - 1, so a point outside the view becomes a touch on the nearest
  // edge.
  p = {std::clamp(p.x, 0.0f, float(e.screenWidth() - 1)), std::clamp(p.y, 0.0f, float(e.screenHeight() - 1))};
  e.service<Input>().feed({finger, kind, p});
}

bool holdsLevelClear(const GameObject& o) {
  return o.getInChildren<LevelClear_p>(true) || o.getInChildren<LevelClear>(true);
}

std::vector<Draging*> allPieces(Engine& engine) {
  std::vector<Draging*> out;
  autoplay_impl::walkScene(engine, [&](GameObject& o) {
    if (auto* d = o.get<Draging>()) out.push_back(d);
  });
  return out;
}

// A disabled collider counts as not at rest, because settle reads that state as a piece flying
// back. A piece without a BoxCollider2D is never offered for a move.
bool pieceAtRest(const Draging& d) {
  const GameObject& o = *d.gameObject();
  if (!d.enabled() || !o.activeInHierarchy() || o.destroyed() || d.check) return false;
  auto* box = o.get<BoxCollider2D>();
  return box && box->enabled();
}

TargetFinder targetsWithField(const std::string& className, const std::string& labelField) {
  return [className, labelField](Engine& e) {
    std::vector<DropSpot> out;
    // Looked up when the finder runs, not when it is made, since finders are created during static
    // initialization, when the class may not be registered yet. An unknown class gives no targets.
    const ClassInfo* cls = findClass(className);
    if (!cls) return out;
    autoplay_impl::walkScene(e, [&](GameObject& o) {
      if (!o.activeInHierarchy()) return;
      for (auto& b : o.behaviours()) {
        if (!b->isA(cls) || !b->enabled()) continue;
        if (auto label = autoplay_impl::stringField(*b, labelField)) out.push_back({&o, *label});
        // Only the first enabled behaviour of the class counts, so an object gives at most one
        // spot.
        break;
      }
    });
    return out;
  };
}

// --- the player ----------------------------------------------------------------------------------

Player::Player(Runner& runner, double deadline) : runner_(runner), deadline_(deadline) {}

Engine& Player::engine() { return runner_.engine(); }

double Player::timeLeft() const { return deadline_ - runner_.engine().time(); }

void Player::frames(int n) { runner_.frames(std::max(0, n)); }

bool Player::wait(double seconds) {
  // Rounds up to whole frames; the small subtraction stops a floating-point excess from adding
  // one. At 60 frames per second, 0.5 s is 30 frames. Even a zero wait below passes one frame, so
  // time moves on.
  int n = int(std::ceil(seconds / engine().deltaTime() - 1e-9));
  frames(std::max(1, n));
  return !timeUp();
}

// Tests pred before the clock, so a condition that already holds succeeds without passing a frame,
// even when the deadline is over.
bool Player::waitFor(const std::function<bool()>& pred, double seconds) {
  double until = engine().time() + seconds;
  while (!pred()) {
    if (engine().time() >= until || timeUp()) return false;
    frames(1);
  }
  return true;
}

bool Player::tap(Vec2 at) {
  feedTouch(engine(), 0, RawTouch::Down, at);
  // The range excludes its upper bound, so the finger stays down for 3 to 5 frames.
  frames(1 + rng().range(2, 5));
  feedTouch(engine(), 0, RawTouch::Up, at);
  frames(1);
  return !timeUp();
}

// Each touch fed here is followed by at least one frame, so that the game sees the press, the
// moves and the lift one after another instead of all at once.
bool Player::drag(Vec2 from, Vec2 to) {
  const double dt = engine().deltaTime();
  auto framesFor = [dt](double s) { return std::max(1, int(std::lround(s / dt))); };
  feedTouch(engine(), 0, RawTouch::Down, from);
  frames(1);
  frames(framesFor(rng().value(0.1f, 0.2f)));  // the finger rests on the piece

  Vec2 d = to - from;
  float dist = d.length();
  // Speed is 8 to 11 units per second within limits. At speed 10, 6 units take 0.6 s, 2 units are
  // raised to 0.45 s and 20 units are cut to 1.3 s.
  float duration = std::clamp(dist / rng().value(8, 11), 0.45f, 1.3f);
  // The path bends a little to one side, as a hand sweeping from the wrist does.
  Vec2 normal = dist > 0 ? Vec2{-d.y / dist, d.x / dist} : Vec2{};
  // Control point of a quadratic curve, shifted sideways by up to 18% of the distance. The curve's
  // middle moves half as far: over 10 units the shift is at most 1.8 and the bend at most 0.9.
  Vec2 ctrl = from + d * 0.5f + normal * (dist * rng().value(-0.18f, 0.18f));
  int steps = framesFor(duration);
  for (int s = 1; s <= steps; ++s) {
    float t = autoplay_impl::smoothstep(float(s) / float(steps)), u = 1 - t;
    // The last step uses the target itself, so the finger ends exactly there.
    Vec2 p = s == steps ? to : from * (u * u) + ctrl * (2 * u * t) + to * (t * t);
    feedTouch(engine(), 0, RawTouch::Move, p);
    frames(1);
  }
  frames(framesFor(rng().value(0.08f, 0.15f)));
  feedTouch(engine(), 0, RawTouch::Up, to);
  frames(1);
  return !timeUp();
}

bool Player::dragPiece(const Draging& piece, Vec2 to) {
  Vec2 centre = piece.gameObject()->position().xy();
  // Land within the middle of the piece, where its collider surely is.
  Vec2 grab = centre + Vec2{rng().value(-0.15f, 0.15f), rng().value(-0.15f, 0.15f)};
  // Undoes the off-centre grab and the piece's lift. With the centre at (0, 0), grab (0.1, 0),
  // moveAway 1 and target (5, 2), the finger ends at (5.1, 1) and the piece at (5, 2).
  Vec2 end = to - (centre - grab) - Vec2{0, piece.moveAway};
  return drag(grab, end);
}

bool Player::settle(double seconds) {
  // This pause gives the effects of a release time to begin; tested at once, the scene could look
  // still too early. The limit in seconds counts only from after it.
  if (!wait(rng().value(0.25f, 0.4f))) return false;
  Engine& e = engine();
  auto still = [&e] {
    for (Draging* d : allPieces(e)) {
      GameObject& o = *d->gameObject();
      if (!o.activeInHierarchy()) continue;
      if (d->check) return false;
      for (GameObject* a = &o; a; a = a->parent())  // a tray sliding in moves its pieces too
        if (tweens().isTweening(a)) return false;
      auto* box = o.get<BoxCollider2D>();
      if (d->enabled() && box && !box->enabled()) return false;  // flying back
    }
    return true;
  };
  return waitFor(still, seconds);
}

// --- the drag-and-drop solver --------------------------------------------------------------------

namespace autoplay_impl {
class DragDropSolver : public Solver {
 public:
  explicit DragDropSolver(TargetFinder targets) : targets_(std::move(targets)) {}

  bool step(Player& p) override {
    Engine& e = p.engine();
    std::vector<DropSpot> spots = targets_(e);
    DropMove m = pickDropMove(e, spots);
    // The reason is recorded only when no move exists, so waitingFor reports the latest idle step.
    if (!m.piece) {
      std::ostringstream w;
      w << "a Draging piece at rest whose msg matches the label of an active target (" << m.resting
        << " pieces at rest, " << spots.size() << " targets)";
      waiting_ = w.str();
      return false;
    }
    p.dragPiece(*m.piece, m.target->position().xy());
    p.settle();
    // Reports that a move was made, not that the target accepted it. A piece that came back is
    // simply a candidate again at the next step.
    return true;
  }

  std::string waitingFor() const override { return waiting_; }

 private:
  TargetFinder targets_;
  std::string waiting_ = "a move to make";
};
}  // namespace autoplay_impl

DropMove pickDropMove(Engine& e, const std::vector<DropSpot>& spots,
                      const std::function<bool(const Draging&)>& use) {
  std::vector<DropMove> moves;
  int resting = 0;
  for (Draging* d : allPieces(e)) {
    if (!pieceAtRest(*d) || (use && !use(*d))) continue;
    // Counted before the label search, so the failure message also covers resting pieces that have
    // no target.
    ++resting;
    for (const DropSpot& s : spots)
      if (s.object && s.label == d->msg) {
        moves.push_back({d, s.object, 0});
        // One pair per piece at most, so each matched piece is equally likely to be drawn however
        // many targets share its label.
        break;
      }
  }
  // The empty case is split off first because a draw from zero moves has no valid index.
  DropMove m = moves.empty() ? DropMove{} : moves[size_t(rng().range(0, int(moves.size())))];
  m.resting = resting;
  return m;
}

SolverFactory dragDropSolver(TargetFinder targets) {
  // Each call builds a new solver with its own copy of the finder, so no state passes from one run
  // to the next.
  return [targets] { return std::unique_ptr<Solver>(new autoplay_impl::DragDropSolver(targets)); };
}

// --- the commands --------------------------------------------------------------------------------

namespace autoplay_impl {
std::string describeLevelClear(Engine& e) {
  auto objs = levelClearObjects(e);
  if (objs.empty()) return "a level-clear object (the scene has none with LevelClear or LevelClear_p)";
  return "its level-clear object " + objs.front()->path() + " to become active";
}

// Plays the current scene to its level clear. "" on success, else what it waited for.
std::string playScene(Runner& r, double seconds) {
  Engine& e = r.engine();
  std::string scene = e.activeScene() ? e.activeScene()->name() : "";
  SolverFactory make = findSolver(scene);
  if (!make) return "no autoplay solver for scene \"" + scene + "\"";
  double start = e.time();
  Player player(r, start + seconds);
  std::unique_ptr<Solver> solver = make();
  log("autoplay: playing \"" + scene + "\"");
  player.settle();  // a child looks before the first move
  // The clear is tested before the time, so a last move that clears the level at the deadline
  // still counts. Leaving the scene without a clear ends the run as a failure.
  while (!levelCleared(e)) {
    if (player.timeUp() || !e.activeScene() || e.activeScene()->name() != scene) {
      std::ostringstream m;
      m << "autoplay: " << (e.time() - start) << " s in scene \"" << scene << "\" without "
        << describeLevelClear(e) << "; the solver was waiting for " << solver->waitingFor();
      return m.str();
    }
    // An idle step may pass no time itself; without this frame the loop would never reach its
    // deadline.
    if (!solver->step(player)) r.frames(1);
  }
  std::ostringstream m;
  m.precision(3);
  m << "autoplay: \"" << scene << "\" cleared after " << std::fixed << (e.time() - start) << " s";
  log(m.str());
  return "";
}

std::string autoplayCommand(Runner& r, const ScriptLine& l) {
  double seconds = 300;
  if (!l.args.empty()) {
    char* end = nullptr;
    seconds = std::strtod(l.args[0].c_str(), &end);
    // Trailing text such as "12s" leaves end before the terminator and is rejected. The negated
    // comparison also catches NaN, which a plain test for zero or less would let through.
    if (!end || *end || !(seconds > 0)) return "autoplay SECONDS must be a number above 0, got " + l.args[0];
  }
  std::string err = playScene(r, seconds);
  // A failed play is reported by the event and failExpect, while the returned text is kept for a
  // bad argument.
  if (!err.empty()) {
    emitEvent("error", {{"text", err}});
    r.failExpect();
  }
  return "";
}

// --- from the selection screen -------------------------------------------------------------------

// A button of the current scene that opens `game`: a ButtonClicked sending LoadLevel with that
// name, or a Loadscene naming it.
GameObject* launcherOf(Engine& e, const std::string& game) {
  GameObject* found = nullptr;
  walkScene(e, [&](GameObject& o) {
    // The walk cannot be stopped early, so once a button is found the remaining objects are
    // skipped here and the first in scene order is kept.
    if (found || !o.activeInHierarchy()) return;
    for (auto& b : o.behaviours()) {
      if (!b->enabled()) continue;
      const std::string& cls = b->className();
      if (cls == "ButtonClicked" && stringField(*b, "SendMessageToTraget") == "LoadLevel" &&
          stringField(*b, "StringParameter") == game) {
        found = &o;
      } else if (cls == "Loadscene" && stringField(*b, "scenename") == game) {
        found = &o;
      }
    }
  });
  return found;
}

GameObject* buttonSending(Engine& e, const std::string& op) {
  GameObject* found = nullptr;
  Rect view = cameraView();
  walkScene(e, [&](GameObject& o) {
    if (found || !o.activeInHierarchy()) return;
    if (auto* b = o.getBehaviour("ButtonClicked"))
      if (b->enabled() && stringField(*b, "SendMessageToTraget") == op && view.contains(o.position().xy()))
        found = &o;
  });
  return found;
}

std::vector<std::string> gamesWithSolvers(Engine& e) {
  std::vector<std::string> out;
  for (const std::string& name : e.catalogue().names()) {
    // Names starting with "2" are left out because findSolver maps them to the plain name, which
    // would list the same game twice.
    if (name.empty() || name[0] == '2' || !findSolver(name)) continue;
    if (sceneExists(name))
      out.push_back(name);
    else
      log("autoplay: \"" + name + "\" has a solver but no scene file yet; skipped");
  }
  return out;
}

bool onSelectionScreen(Engine& e, const std::vector<std::string>& games) {
  for (const std::string& g : games)
    if (launcherOf(e, g)) return true;
  return false;
}

// Brings the button into view (the games view below the home view, pages to the sides) and taps it.
bool openGame(Player& p, const std::string& game) {
  Engine& e = p.engine();
  // Each pan or swipe moves the view, so the button and the view are read again on every attempt.
  // The limit ends the search if the button never comes into view.
  for (int attempt = 0; attempt < 40; ++attempt) {
    GameObject* button = launcherOf(e, game);
    if (!button) return false;
    Rect view = cameraView();
    Vec2 at = button->position().xy();
    if (view.contains(at)) {
      p.tap(at);
      return true;
    }
    float cx = view.x + view.w / 2, cy = view.y + view.h / 2;
    // Height is corrected before any sideways swipe.
    if (at.y < view.y || at.y > view.y + view.h) {
      GameObject* pan = buttonSending(e, "PlayMove");
      if (!pan) return false;
      p.tap(pan->position().xy());
      p.wait(1.5);
      continue;
    }
    // A swipe the other way brings the page on that side.
    float dir = at.x > cx ? -1.0f : 1.0f;
    // In the default view centred on 0, a button to the right gives dir -1 and a swipe from x 5.76
    // to -5.76.
    p.drag({cx - dir * view.w * 0.3f, cy}, {cx + dir * view.w * 0.3f, cy});
    p.wait(0.8);
  }
  return false;
}

std::string autoplayAllCommand(Runner& r, const ScriptLine&) {
  Engine& e = r.engine();
  std::vector<std::string> games = gamesWithSolvers(e);
  if (games.empty()) return "autoplay: no game has a solver";
  // Allows 420 s per game, 300 of them for playScene's own limit, plus 120 s at the start. Three
  // games give 1380 s.
  Player nav(r, e.time() + 120 + 420.0 * double(games.size()));
  if (!nav.waitFor([&] { return onSelectionScreen(e, games); }, 90))
    return "autoplay: waited 90 s for the selection screen (a button that loads one of: " + [&] {
      std::string s;
      for (auto& g : games) s += (s.empty() ? "" : ", ") + g;
      return s;
    }() + ")";
  std::vector<std::string> failed;
  for (const std::string& game : games) {
    if (!launcherOf(e, game)) {
      log("autoplay: \"" + game + "\" has no button on the selection screen; skipped");
      // A game without a button is skipped and does not count as a failure.
      continue;
    }
    nav.wait(1);
    // A tap alone proves nothing, so the scene must change to the game or its "2" copy within 10
    // s.
    if (!openGame(nav, game) || !nav.waitFor(
                                    [&] {
                                      return e.activeScene() && findSolver(e.activeScene()->name()) &&
                                             (e.activeScene()->name() == game ||
                                              e.activeScene()->name() == "2" + game);
                                    },
                                    10)) {
      failed.push_back(game + " (its button did not open it)");
      continue;
    }
    nav.wait(0.5);
    std::string err = playScene(r, 300);
    if (!err.empty()) {
      emitEvent("error", {{"text", err}});
      failed.push_back(game);
    }
    if (!nav.waitFor([&] { return onSelectionScreen(e, games); }, 20)) {
      failed.push_back("the way back from " + game + " to the selection screen");
      // Without the selection screen no further game can be launched, so the tour stops and
      // reports what failed so far.
      break;
    }
  }
  if (failed.empty()) return "";
  std::string s = "autoplay: not finished: ";
  for (size_t i = 0; i < failed.size(); ++i) s += (i ? ", " : "") + failed[i];
  return s;
}

// The global instance below registers both commands from its constructor, before main runs.
struct Commands {
  Commands() {
    registerCommand("autoplay", {0, 1, autoplayCommand});
    registerCommand("autoplay-all", {0, 0, autoplayAllCommand});
  }
} g_commands;
}  // namespace autoplay_impl

// The kit's own scene is plain drag and drop onto DropTargets.
BZ_SOLVER(kit) { registerSolver("kit", dragDropSolver(targetsWithField("DropTarget", "label"))); }

}  // namespace bz
