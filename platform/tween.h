// Tweens: values that go somewhere over time, driven by the Tweens service.
//
//   tweens().move(obj, {3, 1, 0}, 0.5f).setEase(Ease::easeOutBack).onComplete([] { ... });
//   tweens().fade(obj, 0, 0.3f).setDelay(1);
//   tweens().scale(obj, 1.2f, 0.25f).setLoops(-1, LoopType::Yoyo);
//   tweens().jump(obj, slot->position(), 1.5f, 2, 0.8f);
//
// Default easing: easeOutQuad, for every tween that names none, except jump, punch and shake,
// which are linear (their shape is built in; an easing set on them warps their time).
//
// When things happen. The service advances tweens in Phase::Tweens. A tween starts when its
// delay has run out: only then are its start values read (so a tween queued behind another
// one starts where the other left the object). A tween created while the service updates (in
// a callback) first moves in the next frame, but is credited the time that the tween whose
// callback created it did not use, so chains of tweens land exactly on time; loops hand their
// leftover time to the next pass the same way.
//
// Takeover. When a tween starts, it takes over the property it drives on its object (each
// position axis, scale, rotation, colour, anchored position): a running tween on the same
// property is killed without its callback. The newer tween (made later) wins: a tween still
// waiting out its delay takes nothing over yet, and an older tween whose delay runs out while a
// newer one drives the property is dropped silently. A punch or shake that takes over from a
// punch or shake swings around the base value of the old one, so repeated punches do not drift.
//
// Tweens hold their objects weakly: a tween whose object is gone (or marked for destruction)
// ends silently, without its callback. Killing only marks a tween; the service frees it at the
// end of its update.
//
// Callbacks (onComplete, onStepComplete, the setter of a value tween) run in Phase::Tweens, or
// inside complete() / kill(obj, true) when asked there. They may start, kill or destroy
// anything, the tween's own object included. An exception thrown in one is logged as a crash
// line and the tween ends.
//
// Moves, jumps and rotations work in world space unless named Local; scale is always the local
// scale; punches and shakes swing the local value. A rotation goes numerically from the current
// angle (the world angle reads in (-180, 180]) to the target: to spin, use setRelative().
// A move to a 2D literal ({x, y}) also moves z to 0: use moveX/moveY to keep the other axes.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/easing.h"
#include "platform/engine.h"
#include "platform/math.h"

namespace bz {

enum class LoopType { Restart, Yoyo };

class Tweens;

// A weak, generation-checked handle to one tween. Setters are meant to be chained right after
// the tween is made; on a handle whose tween is gone they do nothing.
class TweenHandle {
 public:
  TweenHandle() = default;

  bool isActive() const;  // waiting out its delay, running or paused
  bool isPaused() const;
  void kill();      // ends it without its callback
  void complete();  // jumps to the end value of its last pass and runs onComplete
  void pause();
  void resume();

  TweenHandle& setDelay(float seconds);  // before it starts only
  TweenHandle& setEase(Ease e);
  // count passes (-1: endless); a yoyo pass goes one way, so 2 yoyo passes end at the start.
  TweenHandle& setLoops(int count, LoopType type = LoopType::Restart);
  // The duration becomes a speed: units (degrees, colour steps) per second.
  TweenHandle& setSpeedBased(bool on = true);
  // The target becomes an offset from the start value.
  TweenHandle& setRelative(bool on = true);
  TweenHandle& onComplete(std::function<void()> fn);
  TweenHandle& onStepComplete(std::function<void()> fn);  // after each pass but the last

  bool operator==(const TweenHandle&) const = default;

 private:
  friend class Tweens;
  TweenHandle(Id service, uint32_t index, uint32_t gen) : service_(service), index_(index), gen_(gen) {}
  Tweens* owner() const;
  // The owner when the tween is still waiting, running or paused, else nullptr.
  Tweens* live() const;
  Id service_;
  uint32_t index_ = 0;
  uint32_t gen_ = 0;
};

class Tweens : public Service {
 public:
  explicit Tweens(Engine& engine);
  ~Tweens() override;

  // --- making tweens (duration in seconds, or a speed with setSpeedBased) ----------
  TweenHandle move(GameObject* o, Vec3 to, float duration);
  TweenHandle moveLocal(GameObject* o, Vec3 to, float duration);
  TweenHandle moveX(GameObject* o, float x, float duration);
  TweenHandle moveY(GameObject* o, float y, float duration);
  TweenHandle moveLocalX(GameObject* o, float x, float duration);
  TweenHandle moveLocalY(GameObject* o, float y, float duration);
  TweenHandle scale(GameObject* o, Vec3 to, float duration);
  TweenHandle scale(GameObject* o, float uniform, float duration);
  TweenHandle rotate(GameObject* o, float degrees, float duration);
  TweenHandle rotateLocal(GameObject* o, float degrees, float duration);
  // Moves to `to` (world) while making `hops` hops of `height` world units (peaks above the
  // straight line from start to end).
  TweenHandle jump(GameObject* o, Vec3 to, float height, int hops, float duration);
  // Swings by `punch` and back: `vibrato` half-swings, each smaller than the one before;
  // `elasticity` (0..1) is how far the swings go back past the start.
  TweenHandle punchPosition(GameObject* o, Vec3 punch, float duration, int vibrato = 10,
                            float elasticity = 1);
  TweenHandle punchScale(GameObject* o, Vec3 punch, float duration, int vibrato = 10, float elasticity = 1);
  TweenHandle punchRotation(GameObject* o, float degrees, float duration, int vibrato = 10,
                            float elasticity = 1);
  // Shakes by up to `strength` around the start and comes back to it: `vibrato` random
  // points, fading; `randomness` 0 alternates sides strictly, 1 picks any direction.
  TweenHandle shakePosition(GameObject* o, Vec3 strength, float duration, int vibrato = 10,
                            float randomness = 0.5f);
  TweenHandle shakeScale(GameObject* o, Vec3 strength, float duration, int vibrato = 10,
                         float randomness = 0.5f);
  TweenHandle shakeRotation(GameObject* o, float degrees, float duration, int vibrato = 10,
                            float randomness = 0.5f);
  // Colour and alpha of the object's sprite renderer, UI image or text (findColorProperty).
  TweenHandle color(GameObject* o, Color to, float duration);
  TweenHandle fade(GameObject* o, float alpha, float duration);
  // Anchored position of a UI rectangle (findAnchoredProperty).
  TweenHandle anchorPos(GameObject* o, Vec2 to, float duration);
  // Calls set(v) each step with v going from `from` to `to`. With an owner, it ends silently
  // when the owner is gone, and the per-object calls below reach it.
  TweenHandle value(GameObject* owner, float from, float to, float duration, std::function<void(float)> set);
  // Runs fn after `delay` seconds (a tween with no value: chains, loops and kills apply).
  TweenHandle call(GameObject* owner, float delay, std::function<void()> fn);

  // --- per object ---------------------------------------------------------------------
  void pause(GameObject* o);
  void resume(GameObject* o);
  void play(GameObject* o) { resume(o); }
  // complete: each tween jumps to its end and runs onComplete (in creation order).
  void kill(GameObject* o, bool complete = false);
  void stop(GameObject* o, bool complete = false) { kill(o, complete); }
  bool isTweening(const GameObject* o) const;  // any tween waiting, running or paused on it
  size_t count(const GameObject* o) const;
  size_t count() const { return alive_; }
  void killAll();

  // Advances every tween by dt seconds (the engine calls it in Phase::Tweens).
  void update(double dt);

 private:
  friend class TweenHandle;
  enum class Kind : uint8_t {
    Move,
    MoveLocal,
    Scale,
    Rotate,
    RotateLocal,
    Jump,
    PunchPos,
    PunchScale,
    PunchRot,
    ShakePos,
    ShakeScale,
    ShakeRot,
    Color,
    Fade,
    Anchored,
    Value,
    Call
  };
  enum class State : uint8_t { Free, Waiting, Running, Dead };
  struct V4 {
    float x = 0, y = 0, z = 0, w = 0;
  };
  // What the per-frame loop reads (one cache line); the rest lives in Warm and Cold.
  struct Hot {
    Id target;
    double elapsed = 0;  // in the current pass
    float invDuration = 0;
    Vec3 from, to;
    State state = State::Free;
    Kind kind = Kind::Call;
    uint8_t ease = uint8_t(Ease::easeOutQuad);
    uint8_t axes : 3 = 7;  // position axes a move drives
    bool armed : 1 = false, paused : 1 = false, backward : 1 = false, hasTarget : 1 = false;
  };
  struct Warm {
    uint32_t gen = 1;
    float duration = 0;
    double delay = 0, credit = 0;
    uint64_t serial = 0;
    int loops = 1, loopsDone = 0;
    float p0 = 0, p1 = 0;      // jump: height, hops; punch/shake: vibrato, elasticity/randomness
    float fromW = 0, toW = 0;  // alpha of colour tweens
    bool relative = false, speedBased = false, yoyo = false;
  };
  struct Cold {
    std::function<void()> onComplete, onStep;
    std::function<void(float)> setter;
    Id propOwner;  // behaviour that implements the colour / anchored property
    void* prop = nullptr;
    std::vector<Vec3> points;  // shake offsets
  };

  TweenHandle make(Kind kind, GameObject* o, float duration, V4 to, Ease ease);
  // A move of one position axis (0: x, 1: y) that leaves the others alone.
  TweenHandle moveAxis(Kind kind, GameObject* o, int axis, float to, float duration);
  TweenHandle handle(uint32_t i) const { return TweenHandle(selfId_, i, warm_[i].gen); }
  Hot* lookup(const TweenHandle& h);
  const Hot* lookup(const TweenHandle& h) const;
  GameObject* targetOf(const Hot& t) const;
  bool alive(uint32_t i, uint32_t gen) const {
    return warm_[i].gen == gen && (hot_[i].state == State::Waiting || hot_[i].state == State::Running);
  }
  void advance(uint32_t i, double dt);
  bool begin(uint32_t i, GameObject* o);
  void apply(uint32_t i, GameObject* o);
  void setDuration(uint32_t i, float d);
  void completeNow(uint32_t i);
  void finish(uint32_t i, double leftover);
  void markDead(uint32_t i);
  void runCallback(uint32_t i, const std::function<void()>& fn, double leftover, const char* what);
  void reportCrash(uint32_t i, const char* what, const char* msg);
  bool takeChannels(uint32_t i);
  void releaseChannels(uint32_t i);
  static int channelsOf(Kind k, uint8_t axes, int out[3]);

  Engine& engine_;
  Id selfId_;
  std::vector<Hot> hot_;
  std::vector<Warm> warm_;
  std::deque<Cold> cold_;  // stable addresses: a callback may make tweens while it runs
  std::vector<uint32_t> free_, dead_, fresh_;
  // (object id, property) -> index of the tween driving it
  std::unordered_map<uint64_t, uint32_t> channels_;
  size_t alive_ = 0;
  uint64_t serial_ = 0;
  bool updating_ = false;
  double carry_ = 0;  // leftover time of the tween whose callback runs
};

// The Tweens service of the current engine.
Tweens& tweens();

}  // namespace bz
