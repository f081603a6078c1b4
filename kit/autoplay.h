// The autoplaying child: plays a game scene as a child who knows the answers, with touches only.
//
// Each game registers a solver next to its rules, by scene name:
//
//   BZ_SOLVER(toys) {  // in games/toys/solver.cpp
//     registerSolver("toys", dragDropSolver(targetsWithField("ToyCollision", "msg")));
//   }
//
// A solver reads the game's state (objects, fields) and plays through a Player: drags and taps
// go into Input exactly as a finger's do (the same path as the headless `touch` and `drag`
// commands), with a human path and pace. It never calls a game operation or writes a field.
//
// `autoplay [SECONDS]` (a headless script command) runs the current scene's solver until the
// scene's level-clear object (the object of a LevelClear or LevelClear_p) is active, or fails
// (an error event, exit status 1) naming what it waited for. `--autoplay` without a script runs
// `autoplay-all`: from the start scene to the selection screen, then every catalogue game that
// has a solver and a button on the selection screen, each to its level clear and back.
//
// Every random choice (which piece first, where the finger lands, how its path bends) goes
// through rng(), so a seed replays a run exactly.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/input.h"
#include "platform/math.h"

namespace bz {

class Runner;
class Draging;

// What a solver plays with. Every call advances simulated time; each returns false once the
// time given to the autoplay is up (the solver should then return at once).
class Player {
 public:
  Player(Runner& runner, double deadline);

  Engine& engine();
  double timeLeft() const;
  bool timeUp() const { return timeLeft() <= 0; }

  // Finger 0 lands on `from`, rests a moment, moves to `to` along a slightly bent path with a
  // child's pace (slow, faster, slow), rests, and lifts. World units of the main camera.
  bool drag(Vec2 from, Vec2 to);
  // Finger 0 lands on `at` and lifts a few frames later.
  bool tap(Vec2 at);
  bool wait(double seconds);
  // Waits until pred() holds (tested once a frame); false after `seconds` without it.
  bool waitFor(const std::function<bool()>& pred, double seconds);
  // Waits for the scene's pieces to come to rest: no Draging held or flying back, no tween moving
  // a piece; at least a short pause, at most `seconds`. False when it did not settle.
  bool settle(double seconds = 5);

  // Drags a piece so that the piece (not the finger) ends on `to`: the finger lands near the
  // piece's centre and ends where the piece, lifted by its moveAway, comes to rest on `to`.
  bool dragPiece(const Draging& piece, Vec2 to);

 private:
  void frames(int n);
  Runner& runner_;
  double deadline_;
};

class Solver {
 public:
  virtual ~Solver() = default;
  // Plays the next move of the game; false when there is nothing to do now (the autoplay then
  // lets a frame pass and asks again).
  virtual bool step(Player& player) = 0;
  // What the solver is waiting for when it has no move, for the failure message.
  virtual std::string waitingFor() const { return "a move to make"; }
};

using SolverFactory = std::function<std::unique_ptr<Solver>()>;

// `scene` is a plain scene name ("train": also its set-2 copy "2train") or a pattern with * and ?.
void registerSolver(const std::string& scene, SolverFactory factory);
// The solver for a scene name as loaded ("2train" finds "train"), or an empty function.
SolverFactory findSolver(const std::string& sceneName);
bool hasSolver(const std::string& sceneName);

// --- the common drag-and-drop solver -------------------------------------------------------------

struct DropSpot {
  GameObject* object = nullptr;
  std::string label;
};
using TargetFinder = std::function<std::vector<DropSpot>(Engine&)>;

// Targets: every object active in the scene carrying a behaviour of class `className` (or a
// subclass) whose string field `labelField` is its label.
TargetFinder targetsWithField(const std::string& className, const std::string& labelField);

// Pairs each active, enabled Draging piece at rest with an active target whose label equals the
// piece's msg, drags it there, and waits for things to settle; one piece per step, the piece
// chosen at random among those with a target.
SolverFactory dragDropSolver(TargetFinder targets);

// One drag-and-drop move; piece and target are null when there is none. `resting` counts the
// pieces at rest that were considered.
struct DropMove {
  Draging* piece = nullptr;
  GameObject* target = nullptr;
  int resting = 0;
};
// Pairs each piece at rest (and accepted by `use`, when given) with the first of `spots` whose
// label equals the piece's msg, and draws one of the pairs at random.
DropMove pickDropMove(Engine& engine, const std::vector<DropSpot>& spots,
                      const std::function<bool(const Draging&)>& use = {});

// Every Draging of the loaded scenes, in scene order (inactive objects included).
std::vector<Draging*> allPieces(Engine& engine);
// A piece the finger can take now: enabled, active, collider on, not held.
bool pieceAtRest(const Draging& piece);

// --- for solvers of their own ----------------------------------------------------------------------

// The world rectangle the main camera shows (the default 19.2 x 10.8 view without a camera).
Rect cameraView();
// Feeds a raw touch of `finger` at a world point into Input, as the screen point of the main
// camera (of the default view without one), kept on the screen.
void feedTouch(Engine& engine, int finger, RawTouch::Kind kind, Vec2 world);
// Whether `o` or an object under it, active or not, is a level-clear object (a LevelClear or
// LevelClear_p).
bool holdsLevelClear(const GameObject& o);

// Registers solvers from a static initializer: BZ_SOLVER(name) { registerSolver(...); }
#define BZ_SOLVER(Name)                                                                    \
  static void bz_solvers_##Name();                                                         \
  [[maybe_unused]] static const bool bz_solvers_done_##Name = (bz_solvers_##Name(), true); \
  static void bz_solvers_##Name()

}  // namespace bz
