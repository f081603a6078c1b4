/*
 * Animates transforms, colours and UI positions, feeds interpolated numbers to setters and runs
 * delayed calls. A tween is one index shared by the parallel arrays hot_, warm_ and cold_, and a
 * handle finds it by service id, index and generation. make() fills a slot; the Tweens phase then
 * runs update(), which moves tweens on through advance(), begin(), apply() and finish(). Object
 * values are read and channels claimed in begin(), so tweens compete from their start, not from
 * their creation. Ended tweens are queued, and their slots come free at the end of the outermost
 * update().
 */
#include "platform/tween.h"

#include <algorithm>
#include <cmath>

#include "platform/behaviour.h"
#include "platform/graphic_props.h"
#include "platform/log.h"
#include "platform/random.h"

namespace bz {

namespace {

// Float sums of frame steps miss exact ends by a hair; closer than this counts as there.
constexpr double kEps = 1e-7;

// Handles look their service up here by id, so one that outlives its Tweens resolves to null once
// the destructor has removed the entry.
SlotTable<Tweens>& services() {
  static SlotTable<Tweens> t;
  return t;
}

// What a running tween drives on its object; takeChannels() allows one tween per channel. The
// values must stay below 8 to fit the three bits that channelKey() leaves for them.
enum Channel { kPosX, kPosY, kPosZ, kScale, kRot, kColor, kAnchored };

// Object index 5 with kRot (4) gives 5 * 8 + 4 = 44. The generation is not part of the key, so a
// reused index can meet an old entry; takeChannels() compares the full target id for that reason.
uint64_t channelKey(Id object, int channel) { return (uint64_t(object.index) << 3) | uint64_t(channel); }

// A sine of n half-waves whose height falls by 1/n per half-wave; elasticity scales the odd ones,
// which swing backwards. With vibrato 4, elasticity 0.5 and u = 0.375: x = 1.5, k = 1, sin gives
// -1, the fall-off 3/4, and the result is -0.375. At u = 1, k is held at n - 1 and the sine is
// back at about zero.
float punchCurve(float u, int vibrato, float elasticity) {
  int n = std::max(1, vibrato);
  float x = std::clamp(u, 0.0f, 1.0f) * float(n);
  int k = std::min(int(x), n - 1);
  float v = std::sin(kPi * x) * float(n - k) / float(n);
  return (k & 1) ? v * std::clamp(elasticity, 0.0f, 1.0f) : v;
}

}  // namespace

// --- handles -------------------------------------------------------------------------

Tweens* TweenHandle::owner() const { return services().get(service_); }

// Null when the service is gone or the slot no longer holds this handle's tween, which makes the
// handle methods below do nothing on a stale handle.
Tweens* TweenHandle::live() const {
  Tweens* s = owner();
  return s && s->lookup(*this) ? s : nullptr;
}

bool TweenHandle::isActive() const { return live() != nullptr; }

bool TweenHandle::isPaused() const {
  Tweens* s = live();
  return s && s->hot_[index_].paused;
}

// Ends the tween where it stands: no jump to the end value and no onComplete.
void TweenHandle::kill() {
  if (Tweens* s = live()) s->markDead(index_);
}

void TweenHandle::complete() {
  if (Tweens* s = live()) s->completeNow(index_);
}

void TweenHandle::pause() {
  if (Tweens* s = live()) s->hot_[index_].paused = true;
}

void TweenHandle::resume() {
  if (Tweens* s = live()) s->hot_[index_].paused = false;
}

// Accepted only while the tween is waiting, because advance() uses up the delay before begin(). A
// negative delay counts as 0.
TweenHandle& TweenHandle::setDelay(float seconds) {
  if (Tweens* s = live(); s && s->hot_[index_].state == Tweens::State::Waiting)
    s->warm_[index_].delay = std::max(0.0f, seconds);
  return *this;
}

TweenHandle& TweenHandle::setEase(Ease e) {
  if (Tweens* s = live()) s->hot_[index_].ease = uint8_t(e);
  return *this;
}

// A negative count becomes -1, which advance() reads as endless; 0 becomes 1, so at least one pass
// runs.
TweenHandle& TweenHandle::setLoops(int count, LoopType type) {
  if (Tweens* s = live()) {
    Tweens::Warm& w = s->warm_[index_];
    w.loops = count < 0 ? -1 : std::max(1, count);
    w.yoyo = type == LoopType::Yoyo;
  }
  return *this;
}

// begin() turns the duration into a time once, so the flag has no use after the start and is
// ignored then. With it on, the duration given to the factory is read as units per second.
TweenHandle& TweenHandle::setSpeedBased(bool on) {
  if (Tweens* s = live(); s && s->hot_[index_].state == Tweens::State::Waiting)
    s->warm_[index_].speedBased = on;
  return *this;
}

// Waiting tweens only: begin() adds the object's value to the target once, at the start.
TweenHandle& TweenHandle::setRelative(bool on) {
  if (Tweens* s = live(); s && s->hot_[index_].state == Tweens::State::Waiting)
    s->warm_[index_].relative = on;
  return *this;
}

TweenHandle& TweenHandle::onComplete(std::function<void()> fn) {
  if (Tweens* s = live()) s->cold_[index_].onComplete = std::move(fn);
  return *this;
}

TweenHandle& TweenHandle::onStepComplete(std::function<void()> fn) {
  if (Tweens* s = live()) s->cold_[index_].onStep = std::move(fn);
  return *this;
}

// --- service -------------------------------------------------------------------------

Tweens& tweens() { return Engine::current()->service<Tweens>(); }

// The phase callback captures this, so the object must stay at its address while the engine can
// run the phase.
Tweens::Tweens(Engine& engine) : engine_(engine) {
  selfId_ = services().add(this);
  engine.onPhase(Phase::Tweens, [this] { update(engine_.deltaTime()); });
}

Tweens::~Tweens() { services().remove(selfId_); }

Tweens::Hot* Tweens::lookup(const TweenHandle& h) {
  if (h.index_ >= hot_.size()) return nullptr;
  return alive(h.index_, h.gen_) ? &hot_[h.index_] : nullptr;
}

const Tweens::Hot* Tweens::lookup(const TweenHandle& h) const {
  if (h.index_ >= hot_.size()) return nullptr;
  return alive(h.index_, h.gen_) ? &hot_[h.index_] : nullptr;
}

// An object already marked destroyed counts as gone even while the table still returns it.
GameObject* Tweens::targetOf(const Hot& t) const {
  GameObject* o = objectTable().get(t.target);
  return o && !o->destroyed() ? o : nullptr;
}

// Indexed by the numeric value of Kind, so the names must stay in the order of that enum.
static const char* kindName(int k) {
  static const char* names[] = {"move",       "moveLocal",     "scale",      "rotate",        "rotateLocal",
                                "jump",       "punchPosition", "punchScale", "punchRotation", "shakePosition",
                                "shakeScale", "shakeRotation", "color",      "fade",          "anchorPos",
                                "value",      "call"};
  return names[k];
}

// Returns an empty handle for a destroyed object, or for a missing one unless the kind is Value or
// Call, which can run without an owner. Otherwise it takes a free slot or grows all three arrays
// together, so that one index stays valid in each.
TweenHandle Tweens::make(Kind kind, GameObject* o, float duration, V4 to, Ease ease) {
  bool needsObject = kind != Kind::Value && kind != Kind::Call;
  if (needsObject && !o) {
    log(std::string("tween ") + kindName(int(kind)) + ": no object to tween (ignored)");
    return {};
  }
  if (o && o->destroyed()) return {};
  uint32_t i;
  if (!free_.empty()) {
    i = free_.back();
    free_.pop_back();
  } else {
    i = uint32_t(hot_.size());
    hot_.emplace_back();
    warm_.emplace_back();
    cold_.emplace_back();
  }
  Hot& t = hot_[i];
  t = Hot{};
  t.state = State::Waiting;
  t.kind = kind;
  t.ease = uint8_t(ease);
  t.target = o ? o->id() : Id{};
  t.hasTarget = o != nullptr;
  t.to = {to.x, to.y, to.z};
  // A tween made inside a callback may land in a slot the running loop has yet to reach. Unarmed,
  // it is skipped until the outermost update() arms it through fresh_.
  t.armed = !updating_;
  Warm& w = warm_[i];
  // The generation has to survive the reset, or handles to the slot's earlier tween would match
  // the new one.
  uint32_t gen = w.gen;
  w = Warm{};
  w.gen = gen;
  setDuration(i, duration);
  w.toW = to.w;
  w.serial = ++serial_;
  // Time the ending tween left unused in this frame. If it ended 0.02 s before the frame did, a
  // tween made in its onComplete gets 0.02 s added to its first step, so chains do not drift.
  w.credit = updating_ ? carry_ : 0;
  if (!t.armed) fresh_.push_back(i);
  ++alive_;
  return handle(i);
}

// Negative, infinite and NaN durations become 0. The inverse is then 0 too, which keeps s at 0 in
// update() and sends the tween to advance() rather than the short path.
void Tweens::setDuration(uint32_t i, float d) {
  float v = std::isfinite(d) ? std::max(0.0f, d) : 0.0f;
  warm_[i].duration = v;
  hot_[i].invDuration = v > 0 ? 1 / v : 0;
}

TweenHandle Tweens::move(GameObject* o, Vec3 to, float d) {
  return make(Kind::Move, o, d, {to.x, to.y, to.z, 0}, Ease::easeOutQuad);
}
TweenHandle Tweens::moveLocal(GameObject* o, Vec3 to, float d) {
  return make(Kind::MoveLocal, o, d, {to.x, to.y, to.z, 0}, Ease::easeOutQuad);
}
// Sets one bit of the axis mask: 1 for x, 2 for y. apply() then leaves the other axes as they are,
// and only that position channel is claimed.
TweenHandle Tweens::moveAxis(Kind kind, GameObject* o, int axis, float to, float d) {
  V4 v;
  (axis == 0 ? v.x : v.y) = to;
  TweenHandle h = make(kind, o, d, v, Ease::easeOutQuad);
  if (Hot* t = lookup(h)) t->axes = uint8_t(1 << axis);
  return h;
}
TweenHandle Tweens::moveX(GameObject* o, float x, float d) { return moveAxis(Kind::Move, o, 0, x, d); }
TweenHandle Tweens::moveY(GameObject* o, float y, float d) { return moveAxis(Kind::Move, o, 1, y, d); }
TweenHandle Tweens::moveLocalX(GameObject* o, float x, float d) {
  return moveAxis(Kind::MoveLocal, o, 0, x, d);
}
TweenHandle Tweens::moveLocalY(GameObject* o, float y, float d) {
  return moveAxis(Kind::MoveLocal, o, 1, y, d);
}
TweenHandle Tweens::scale(GameObject* o, Vec3 to, float d) {
  return make(Kind::Scale, o, d, {to.x, to.y, to.z, 0}, Ease::easeOutQuad);
}
TweenHandle Tweens::scale(GameObject* o, float s, float d) { return scale(o, Vec3{s, s, s}, d); }
TweenHandle Tweens::rotate(GameObject* o, float deg, float d) {
  return make(Kind::Rotate, o, d, {deg, 0, 0, 0}, Ease::easeOutQuad);
}
TweenHandle Tweens::rotateLocal(GameObject* o, float deg, float d) {
  return make(Kind::RotateLocal, o, d, {deg, 0, 0, 0}, Ease::easeOutQuad);
}

// p0 holds the hop height and p1 the number of hops, at least 1. The ease starts as linear so the
// ground speed is even; apply() times the hops by s, so setEase() changes the travel but not the
// arcs.
TweenHandle Tweens::jump(GameObject* o, Vec3 to, float height, int hops, float d) {
  TweenHandle h = make(Kind::Jump, o, d, {to.x, to.y, to.z, 0}, Ease::linear);
  if (lookup(h)) {
    warm_[h.index_].p0 = height;
    warm_[h.index_].p1 = float(std::max(1, hops));
  }
  return h;
}

// Punches and shakes share one shape: `to` holds the amount, p0 the vibrato (at least 1, since it
// is divided by later) and p1 the elasticity of a punch or the randomness of a shake.
#define BZ_SWING(fn, kind, T, V)                                                       \
  TweenHandle Tweens::fn(GameObject* o, T amount, float d, int vibrato, float param) { \
    V4 v = V;                                                                          \
    TweenHandle h = make(Kind::kind, o, d, v, Ease::linear);                           \
    if (lookup(h)) {                                                                   \
      warm_[h.index_].p0 = float(std::max(1, vibrato));                                \
      warm_[h.index_].p1 = param;                                                      \
    }                                                                                  \
    return h;                                                                          \
  }
BZ_SWING(punchPosition, PunchPos, Vec3, (V4{amount.x, amount.y, amount.z, 0}))
BZ_SWING(punchScale, PunchScale, Vec3, (V4{amount.x, amount.y, amount.z, 0}))
BZ_SWING(punchRotation, PunchRot, float, (V4{amount, 0, 0, 0}))
BZ_SWING(shakePosition, ShakePos, Vec3, (V4{amount.x, amount.y, amount.z, 0}))
BZ_SWING(shakeScale, ShakeScale, Vec3, (V4{amount.x, amount.y, amount.z, 0}))
BZ_SWING(shakeRotation, ShakeRot, float, (V4{amount, 0, 0, 0}))
#undef BZ_SWING

TweenHandle Tweens::color(GameObject* o, Color to, float d) {
  return make(Kind::Color, o, d, {to.r, to.g, to.b, to.a}, Ease::easeOutQuad);
}
TweenHandle Tweens::fade(GameObject* o, float alpha, float d) {
  return make(Kind::Fade, o, d, {0, 0, 0, alpha}, Ease::easeOutQuad);
}
TweenHandle Tweens::anchorPos(GameObject* o, Vec2 to, float d) {
  return make(Kind::Anchored, o, d, {to.x, to.y, 0, 0}, Ease::easeOutQuad);
}

// The start value is known here and goes straight into from.x; the other kinds read theirs from
// the object in begin(). With an owner, the tween ends when the owner does.
TweenHandle Tweens::value(GameObject* owner, float from, float to, float d, std::function<void(float)> set) {
  TweenHandle h = make(Kind::Value, owner, d, {to, 0, 0, 0}, Ease::easeOutQuad);
  if (Hot* t = lookup(h)) {
    t->from.x = from;
    cold_[h.index_].setter = std::move(set);
  }
  return h;
}

// A tween of zero length: the delay does the waiting, the single pass ends at once, and finish()
// runs fn as onComplete. With an owner that is gone by then, fn does not run.
TweenHandle Tweens::call(GameObject* owner, float delay, std::function<void()> fn) {
  TweenHandle h = make(Kind::Call, owner, 0, {}, Ease::linear);
  h.setDelay(delay).onComplete(std::move(fn));
  return h;
}

// --- per object ------------------------------------------------------------------------

void Tweens::pause(GameObject* o) {
  if (!o) return;
  for (auto& t : hot_)
    if ((t.state == State::Waiting || t.state == State::Running) && t.target == o->id()) t.paused = true;
}

void Tweens::resume(GameObject* o) {
  if (!o) return;
  for (auto& t : hot_)
    if ((t.state == State::Waiting || t.state == State::Running) && t.target == o->id()) t.paused = false;
}

// Works on a list gathered beforehand, because callbacks run by completeNow() may start or end
// tweens. Sorting by serial completes them in order of creation, which slot order does not give
// once slots are reused.
void Tweens::kill(GameObject* o, bool complete) {
  if (!o) return;
  Id id = o->id();
  struct Mine {
    uint64_t serial;
    uint32_t index, gen;
    bool operator<(const Mine& m) const { return serial < m.serial; }
  };
  std::vector<Mine> mine;
  for (uint32_t i = 0; i < hot_.size(); ++i)
    if (alive(i, warm_[i].gen) && hot_[i].target == id) mine.push_back({warm_[i].serial, i, warm_[i].gen});
  std::sort(mine.begin(), mine.end());
  for (const Mine& m : mine) {
    if (!alive(m.index, m.gen)) continue;  // a callback ended it
    if (complete)
      completeNow(m.index);
    else
      markDead(m.index);
  }
}

bool Tweens::isTweening(const GameObject* o) const { return o && count(o) > 0; }

// Waiting and paused tweens count too; ended ones do not, even before their slot is freed.
size_t Tweens::count(const GameObject* o) const {
  if (!o) return 0;
  size_t n = 0;
  for (auto& t : hot_)
    if ((t.state == State::Waiting || t.state == State::Running) && t.target == o->id()) ++n;
  return n;
}

// Runs no callbacks; markDead() skips slots that are free or already ended.
void Tweens::killAll() {
  for (uint32_t i = 0; i < hot_.size(); ++i) markDead(i);
}

// --- running ---------------------------------------------------------------------------

namespace {
// The common curves inline; the rest through ease().
inline float fastEase(uint8_t kind, float s) {
  switch (Ease(kind)) {
    case Ease::linear:
      return s;
    case Ease::easeOutQuad:
      return s * (2 - s);
    case Ease::easeInQuad:
      return s * s;
    case Ease::easeInOutQuad:
      return s < 0.5f ? 2 * s * s : 1 - 2 * (1 - s) * (1 - s);
    default:
      return ease(Ease(kind), s);
  }
}
}  // namespace

// A callback may call this again, so only the outermost call clears updating_ and recycles slots.
void Tweens::update(double dt) {
  bool outer = !updating_;
  updating_ = true;
  SlotTable<GameObject>& objects = objectTable();
  // Taken before the loop, so slots appended by callbacks wait for a later update.
  size_t n = hot_.size();
  for (uint32_t i = 0; i < n; ++i) {
    Hot& t = hot_[i];
    if (t.state != State::Running || !t.armed || t.paused) {
      if (t.state == State::Waiting && t.armed && !t.paused) advance(i, dt);
      continue;
    }
    // The common case, a transform tween in the middle of a pass, without the general step
    // (conservative near the end of a pass, where the general step decides exactly).
    double elapsed = t.elapsed + dt;
    float s = float(elapsed) * t.invDuration;
    // Relies on the five plain transform kinds coming first in Kind. Single-axis moves are left
    // out because apply() must first read the other axes back from the object.
    if (t.kind <= Kind::RotateLocal && t.axes == 7 && s > 0 && s < 0.9999f) {
      GameObject* o = objects.get(t.target);
      if (o && !o->destroyed()) {
        t.elapsed = elapsed;
        if (t.backward) s = 1 - s;
        float e = fastEase(t.ease, s);
        Vec3 v{t.from.x + (t.to.x - t.from.x) * e, t.from.y + (t.to.y - t.from.y) * e,
               t.from.z + (t.to.z - t.from.z) * e};
        switch (t.kind) {
          case Kind::Move:
            o->setPosition(v);
            break;
          case Kind::MoveLocal:
            o->setLocalPosition(v);
            break;
          case Kind::Scale:
            o->setLocalScale(v);
            break;
          case Kind::Rotate:
            o->setRotation(v.x);
            break;
          default:
            o->setLocalRotation(v.x);
            break;
        }
        continue;
      }
    }
    advance(i, dt);
  }
  if (!outer) return;
  updating_ = false;
  // Slots are recycled here and not in markDead(), so an index in use further up the call stack
  // cannot pass to another tween during the loop. Raising the generation cuts off old handles, and
  // resetting the cold part releases what the callbacks captured.
  for (uint32_t i : dead_) {
    Hot& t = hot_[i];
    if (t.state != State::Dead) continue;
    t.state = State::Free;
    ++warm_[i].gen;
    cold_[i] = Cold{};
    free_.push_back(i);
  }
  dead_.clear();
  for (uint32_t i : fresh_) hot_[i].armed = true;
  fresh_.clear();
}

// Spends dt plus any credit on the delay and then on one pass after another. With 0.05 s left of a
// pass and t = 0.2, the pass ends and 0.15 s goes into the next one, or to finish() as leftover.
// The tween is checked again after steps that can run callbacks.
void Tweens::advance(uint32_t i, double dt) {
  double t = dt + warm_[i].credit;
  warm_[i].credit = 0;
  const uint32_t gen = warm_[i].gen;
  // Each round ends one pass; zero-length passes are bounded so a bad loop cannot hang a frame.
  for (int round = 0; round < 10000; ++round) {
    if (!alive(i, gen)) return;
    GameObject* o = targetOf(hot_[i]);
    if (hot_[i].hasTarget && !o) {
      markDead(i);
      return;
    }
    // The delay ends inside a frame: with 0.01 s left and t = 0.03, the first pass starts 0.02 s
    // in. begin() returns false if the tween ended itself, and then nothing more may be done with
    // it.
    if (hot_[i].state == State::Waiting) {
      Warm& w = warm_[i];
      if (w.delay > t + kEps) {
        w.delay -= t;
        return;
      }
      t = std::max(0.0, t - w.delay);
      w.delay = 0;
      if (!begin(i, o)) return;
    }
    Hot& x = hot_[i];
    double rest = double(warm_[i].duration) - x.elapsed;
    if (t + kEps < rest) {
      x.elapsed += t;
      apply(i, o);
      return;
    }
    t = std::max(0.0, t - rest);
    x.elapsed = warm_[i].duration;
    apply(i, o);
    if (!alive(i, gen)) return;
    Hot& y = hot_[i];
    Warm& w = warm_[i];
    ++w.loopsDone;
    // The last pass leads to finish() and so to onComplete alone; onStepComplete marks the ends of
    // the passes before it.
    if (w.loops >= 0 && w.loopsDone >= w.loops) {
      finish(i, t);
      return;
    }
    y.elapsed = 0;
    // A yoyo pass runs from the end back to the start; without yoyo the next pass jumps back to
    // the start value.
    if (w.yoyo) y.backward = !y.backward;
    bool zeroLength = w.duration <= kEps;
    if (cold_[i].onStep) {
      std::function<void()> fn = cold_[i].onStep;  // it may replace itself
      runCallback(i, fn, t, "onStepComplete");
    }
    // A zero-length pass uses up no time, so an endless loop of them does one pass per update.
    if (zeroLength) return;
  }
}

// Reads the start from the object as it is now, so a delayed tween leaves from wherever the object
// has got to. It resolves a relative target, fixes the duration and claims the channels. False
// means the tween is already marked dead.
bool Tweens::begin(uint32_t i, GameObject* o) {
  Hot& t = hot_[i];
  Warm& w = warm_[i];
  Cold& c = cold_[i];
  float dist = -1;  // < 0: the kind has no speed
  auto findProp = [&](auto* prop, const char* what) -> bool {
    if (!prop) {
      log(std::string("tween ") + kindName(int(t.kind)) + " on " + o->path() + ": the object has no " + what +
          " (ignored)");
      markDead(i);
      return false;
    }
    c.prop = prop;
    // The pointer is kept along with the id of its behaviour, so that apply() can see that the
    // component is gone before touching the pointer.
    auto* b = dynamic_cast<Behaviour*>(prop);
    c.propOwner = b ? b->id() : Id{};
    return true;
  };
  switch (t.kind) {
    case Kind::Move:
    case Kind::MoveLocal:
    case Kind::Jump: {
      Vec3 p = t.kind == Kind::MoveLocal ? o->localPosition() : o->position();
      t.from = p;
      if (w.relative) {
        if (t.axes & 1) t.to.x += p.x;
        if (t.axes & 2) t.to.y += p.y;
        if (t.axes & 4) t.to.z += p.z;
      }
      // Axes the tween does not drive add nothing to the distance, so the speed of moveX() depends
      // on x alone.
      float dx = t.axes & 1 ? t.to.x - p.x : 0, dy = t.axes & 2 ? t.to.y - p.y : 0,
            dz = t.axes & 4 ? t.to.z - p.z : 0;
      dist = std::sqrt(dx * dx + dy * dy + dz * dz);
      break;
    }
    case Kind::Scale: {
      Vec3 s = o->localScale();
      t.from = s;
      if (w.relative) t.to += s;
      dist = (t.to - s).length();
      break;
    }
    case Kind::Rotate:
    case Kind::RotateLocal: {
      float r = t.kind == Kind::Rotate ? o->rotation() : o->localRotation();
      t.from.x = r;
      if (w.relative) t.to.x += r;
      dist = std::fabs(t.to.x - r);
      break;
    }
    case Kind::PunchPos:
    case Kind::ShakePos:
      t.from = o->localPosition();
      break;
    case Kind::PunchScale:
    case Kind::ShakeScale:
      t.from = o->localScale();
      break;
    case Kind::PunchRot:
    case Kind::ShakeRot:
      t.from.x = o->localRotation();
      break;
    case Kind::Color:
    case Kind::Fade: {
      ColorProperty* p = findColorProperty(*o);
      if (!findProp(p, "sprite renderer, UI image or text to colour")) return false;
      Color col = p->color();
      t.from = {col.r, col.g, col.b};
      w.fromW = col.a;
      if (t.kind == Kind::Fade) {
        if (w.relative) w.toW += col.a;
        dist = std::fabs(w.toW - col.a);
      } else {
        if (w.relative) {
          t.to += t.from;
          w.toW += col.a;
        }
        float da = w.toW - col.a;
        dist = std::sqrt((t.to - t.from).length() * (t.to - t.from).length() + da * da);
      }
      break;
    }
    case Kind::Anchored: {
      AnchoredProperty* p = findAnchoredProperty(*o);
      if (!findProp(p, "UI rectangle to move")) return false;
      Vec2 a = p->anchoredPosition();
      t.from = {a.x, a.y, 0};
      if (w.relative) t.to = {t.to.x + a.x, t.to.y + a.y, 0};
      dist = (Vec2{t.to.x, t.to.y} - a).length();
      break;
    }
    case Kind::Value:
      if (w.relative) t.to.x += t.from.x;
      dist = std::fabs(t.to.x - t.from.x);
      break;
    case Kind::Call:
      break;
  }
  // Here the duration still holds a speed: 10 units at 4 per second gives 2.5 s. A speed of 0
  // gives length 0, so the tween ends at once. Punches, shakes and calls leave dist at -1 and keep
  // their duration in seconds.
  if (w.speedBased && dist >= 0) setDuration(i, w.duration > 0 ? dist / w.duration : 0);
  if (t.kind == Kind::ShakePos || t.kind == Kind::ShakeScale || t.kind == Kind::ShakeRot) {
    int n = int(w.p0);
    float randomness = std::clamp(w.p1, 0.0f, 1.0f);
    // n swings need n + 2 points: the first and the last stay zero, so the shake starts and ends
    // on the rest value.
    c.points.assign(size_t(n) + 2, Vec3{});
    float a = rng().value(0, 360);
    for (int k = 1; k <= n; ++k) {
      // Falls evenly towards the end: for n = 4 the swings have 1, 0.75, 0.5 and 0.25 of the full
      // amount.
      float amp = float(n - k + 1) / float(n);
      float side = (k & 1) ? 1.0f : -1.0f;
      if (t.kind == Kind::ShakeRot) {
        c.points[k] = {side * t.to.x * amp * (1 - randomness * rng().value(0, 1)), 0, 0};
      } else {
        float r = a * kDegToRad;
        c.points[k] = {std::cos(r) * t.to.x * amp, std::sin(r) * t.to.y * amp, side * t.to.z * amp};
        // With randomness 0 the next swing goes exactly the opposite way; with 1 it may go in any
        // direction.
        a += 180 + rng().value(-180, 180) * randomness;
      }
    }
  }
  t.state = State::Running;
  return takeChannels(i);
}

// Writes up to three channels and returns how many. World and local moves share the position
// channels, as Color and Fade share kColor, so these replace each other. Value and Call claim
// nothing and can run side by side.
int Tweens::channelsOf(Kind k, uint8_t axes, int out[3]) {
  switch (k) {
    case Kind::Move:
    case Kind::MoveLocal:
    case Kind::Jump:
    case Kind::PunchPos:
    case Kind::ShakePos: {
      int n = 0;
      if (axes & 1) out[n++] = kPosX;
      if (axes & 2) out[n++] = kPosY;
      if (axes & 4) out[n++] = kPosZ;
      return n;
    }
    case Kind::Scale:
    case Kind::PunchScale:
    case Kind::ShakeScale:
      out[0] = kScale;
      return 1;
    case Kind::Rotate:
    case Kind::RotateLocal:
    case Kind::PunchRot:
    case Kind::ShakeRot:
      out[0] = kRot;
      return 1;
    case Kind::Color:
    case Kind::Fade:
      out[0] = kColor;
      return 1;
    case Kind::Anchored:
      out[0] = kAnchored;
      return 1;
    case Kind::Value:
    case Kind::Call:
      return 0;
  }
  return 0;
}

// Tied to the numeric order of Kind: 6 is punchPosition and 11 is shakeRotation in the name table.
static bool isSwing(int k) { return k >= 6 && k <= 11; }  // punches and shakes

// The tween created last wins, whichever starts first. A loser is ended whole: a newer moveX()
// also stops the y and z of an older move().
bool Tweens::takeChannels(uint32_t i) {
  int ch[3];
  Hot& t = hot_[i];
  int n = channelsOf(t.kind, t.axes, ch);
  auto holder = [&](int c) -> int64_t {
    auto it = channels_.find(channelKey(t.target, c));
    // The entry counts only if its tween is still running on the very same object; a leftover
    // under a reused index is treated as free.
    if (it == channels_.end() || it->second == i) return -1;
    const Hot& h = hot_[it->second];
    if (h.state != State::Running || !(h.target == t.target)) return -1;
    return it->second;
  };
  // Looks at the whole set before changing anything, so a tween that has to give way does not
  // first end others.
  for (int k = 0; k < n; ++k) {
    int64_t j = holder(ch[k]);
    if (j >= 0 && warm_[j].serial > warm_[i].serial) {  // a newer tween already drives it
      markDead(i);
      return false;
    }
  }
  for (int k = 0; k < n; ++k) {
    int64_t j = holder(ch[k]);
    if (j >= 0) {
      // A swing cut short has left the object off its rest value. If rest is x = 0 and the object
      // is at 3, the new swing takes over 0 as its start; otherwise it would settle at 3.
      if (isSwing(int(t.kind)) && isSwing(int(hot_[j].kind)) && hot_[j].elapsed < warm_[j].duration)
        t.from = hot_[j].from;
      markDead(uint32_t(j));
    }
    channels_[channelKey(t.target, ch[k])] = i;
  }
  return true;
}

// Erases only entries that still name this tween. One refused by takeChannels() is already Running
// and passes through here, and the entry of the newer tween must stay.
void Tweens::releaseChannels(uint32_t i) {
  int ch[3];
  const Hot& t = hot_[i];
  int n = channelsOf(t.kind, t.axes, ch);
  for (int k = 0; k < n; ++k) {
    auto it = channels_.find(channelKey(t.target, ch[k]));
    if (it != channels_.end() && it->second == i) channels_.erase(it);
  }
}

void Tweens::apply(uint32_t i, GameObject* o) {
  Hot& t = hot_[i];
  const Warm& w = warm_[i];
  // A zero-length pass counts as finished, so it shows the end value, or the start value when
  // running backward.
  float s = w.duration > 0 ? float(std::clamp(t.elapsed / double(w.duration), 0.0, 1.0)) : 1.0f;
  if (t.backward) s = 1 - s;
  // At the end e is exactly 1, so the target is not missed by rounding. Ease::punch is exempted
  // below and its own curve decides the end as well.
  float e = s >= 1 ? 1 : fastEase(t.ease, s);
  if (Ease(t.ease) == Ease::punch) e = ease(Ease::punch, s);
  Vec3 v = t.from + (t.to - t.from) * e;
  auto swingOffset = [&]() -> Vec3 {
    if (t.kind == Kind::PunchPos || t.kind == Kind::PunchScale || t.kind == Kind::PunchRot)
      return t.to * punchCurve(e, int(w.p0), w.p1);
    const auto& pts = cold_[i].points;
    if (pts.size() < 2) return {};
    float x = e * float(pts.size() - 1);
    // Holds k to the last segment, so that e = 1 reads its far end and not past the array. With 6
    // points and e = 0.5, x is 2.5 and the result lies halfway between points 2 and 3.
    size_t k = std::min(size_t(std::max(0.0f, x)), pts.size() - 2);
    return lerp(pts[k], pts[k + 1], x - float(k));
  };
  switch (t.kind) {
    case Kind::Move:
    case Kind::MoveLocal: {
      bool world = t.kind == Kind::Move;
      // The other axes are read from the object now, so whatever else moves them is kept.
      if (t.axes != 7) {
        Vec3 p = world ? o->position() : o->localPosition();
        if (t.axes & 1) p.x = v.x;
        if (t.axes & 2) p.y = v.y;
        if (t.axes & 4) p.z = v.z;
        v = p;
      }
      if (world)
        o->setPosition(v);
      else
        o->setLocalPosition(v);
      break;
    }
    case Kind::Scale:
      o->setLocalScale(v);
      break;
    case Kind::Rotate:
      o->setRotation(v.x);
      break;
    case Kind::RotateLocal:
      o->setLocalRotation(v.x);
      break;
    case Kind::Jump:
      // Two hops of height 3 at s = 0.25 give |sin(pi / 2)| * 3 = 3 above the straight path. Both
      // ends are left out so that the sine's rounding cannot shift the landing.
      if (s > 0 && s < 1) v.y += w.p0 * std::fabs(std::sin(kPi * w.p1 * s));
      o->setPosition(v);
      break;
    case Kind::PunchPos:
    case Kind::ShakePos:
      o->setLocalPosition(t.from + swingOffset());
      break;
    case Kind::PunchScale:
    case Kind::ShakeScale:
      o->setLocalScale(t.from + swingOffset());
      break;
    case Kind::PunchRot:
    case Kind::ShakeRot:
      o->setLocalRotation(t.from.x + swingOffset().x);
      break;
    case Kind::Color:
    case Kind::Fade:
    case Kind::Anchored: {
      Cold& c = cold_[i];
      if (!behaviourTable().get(c.propOwner)) {
        markDead(i);  // the drawing component went away
        return;
      }
      if (t.kind == Kind::Anchored) {
        static_cast<AnchoredProperty*>(c.prop)->setAnchoredPosition({v.x, v.y});
        break;
      }
      auto* p = static_cast<ColorProperty*>(c.prop);
      // Starts from the current colour, so that a Fade changes alpha and keeps the RGB set
      // meanwhile by others.
      Color col = p->color();
      col.a = lerp(w.fromW, w.toW, e);
      if (t.kind == Kind::Color) col.r = v.x, col.g = v.y, col.b = v.z;
      p->setColor(col);
      break;
    }
    case Kind::Value: {
      Cold& c = cold_[i];
      if (!c.setter) break;
      float value = v.x;
      std::function<void()> call = [&c, value] { c.setter(value); };
      // Leftover is 0 because a setter runs in the middle of a step: a tween it creates gets no
      // extra time.
      runCallback(i, call, 0, "its setter");
      break;
    }
    case Kind::Call:
      break;
  }
}

// Drops the remaining delay, starts a waiting tween first so that its target and channels are
// resolved, then shows the final value and runs onComplete. Remaining passes are skipped without
// onStepComplete.
void Tweens::completeNow(uint32_t i) {
  const uint32_t gen = warm_[i].gen;
  GameObject* o = targetOf(hot_[i]);
  if (hot_[i].hasTarget && !o) {
    markDead(i);
    return;
  }
  if (hot_[i].state == State::Waiting) {
    warm_[i].delay = 0;
    if (!begin(i, o)) return;
  }
  Hot& t = hot_[i];
  const Warm& w = warm_[i];
  t.elapsed = w.duration;
  // Passes alternate from forward, so an even count ends on a backward one: with 2 loops the
  // object finishes at its start value. An endless yoyo has no last pass and keeps its present
  // direction.
  if (w.yoyo && w.loops > 0) t.backward = w.loops % 2 == 0;
  apply(i, o);
  if (alive(i, gen)) finish(i, 0);
}

// The callback is moved out and the tween marked dead before the call, so calling complete() on
// the same handle inside it cannot run it twice, and the channels are already free for a follow-up
// tween.
void Tweens::finish(uint32_t i, double leftover) {
  std::function<void()> fn = std::move(cold_[i].onComplete);
  cold_[i].onComplete = nullptr;
  markDead(i);
  if (fn) runCallback(i, fn, leftover, "onComplete");
}

// Does nothing on a free or dead slot, so alive_ drops once per tween and dead_ gets no
// duplicates. Channels are held only from begin() on, hence the test for Running before releasing
// them.
void Tweens::markDead(uint32_t i) {
  Hot& t = hot_[i];
  if (t.state != State::Waiting && t.state != State::Running) return;
  if (t.state == State::Running) releaseChannels(i);
  t.state = State::Dead;
  --alive_;
  dead_.push_back(i);
}

// carry_ hands the leftover time to make(). It is saved and restored because callbacks nest, as
// when one completes another tween. An exception derived from std::exception is reported and ends
// this tween, and the others go on.
void Tweens::runCallback(uint32_t i, const std::function<void()>& fn, double leftover, const char* what) {
  double saved = carry_;
  carry_ = leftover;
  try {
    fn();
  } catch (const std::exception& e) {
    reportCrash(i, what, e.what());
    markDead(i);
  }
  carry_ = saved;
}

void Tweens::reportCrash(uint32_t i, const char* what, const char* msg) {
  // Asks the table directly rather than targetOf(), so that an object marked destroyed can still
  // be named in the log while the table has it.
  GameObject* o = objectTable().get(hot_[i].target);
  std::string on = o ? " on " + o->path() : "";
  engine_.noteCrash();
  log(std::string("crash: tween ") + kindName(int(hot_[i].kind)) + on + " failed in " + what + ": " + msg);
}

}  // namespace bz
