/*
 * Keeps a physics world in step with the scene's colliders and rigid bodies, and turns what that
 * world reports into calls on behaviours. added() files a joining collider under a key and
 * removed() drops it; sync() then compares the records with their objects and writes the
 * differences to the world. The physics phase runs sync(), a step, readBack() and deliver() in
 * that order, then repeats sync() and a zero step while handlers keep changing colliders. Point
 * and ray queries sync first too, and the pointer phase picks its target through them. The records
 * hold the values last exchanged with the world, which is how a write by game code is told from
 * the simulation's own.
 */
#include "platform/physics.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

#include "platform/camera.h"
#include "platform/input.h"
#include "platform/log.h"

namespace bz {

namespace {

using W = PhysicsWorld;

// Bounds the loop when handlers keep answering events with new changes; what is left after the
// last round is picked up by the next frame's sync().
constexpr int kMaxFollowUpRounds = 4;
constexpr float kZeroRay = 1e-5f;
// Measured against the pose last written or read, not the previous step's, so slow drift adds up:
// at 0.00004 a step, the third step reaches 0.00012 and is read back.
constexpr float kSamePlace = 1e-4f;  // world units
constexpr float kSameAngle = 1e-3f;  // degrees

Physics::DrawOrder& drawOrder() {
  static Physics::DrawOrder order;
  return order;
}

// By default an object at z = -2 gets order 2 and so lies above one at z = 0.
double drawOrderOf(const GameObject& o) {
  if (const auto& f = drawOrder()) return f(o);
  return -double(o.position().z);
}

W::BodyKind kindOf(BodyType2D t) {
  switch (t) {
    case BodyType2D::Kinematic:
      return W::BodyKind::Kinematic;
    case BodyType2D::Static:
      return W::BodyKind::Static;
    default:
      return W::BodyKind::Dynamic;
  }
}

// Compares only what forces a new shape; the trigger and enabled flags are left out because sync()
// changes them in place.
bool sameGeometry(const W::ShapeDef& a, const W::ShapeDef& b) {
  return a.type == b.type && a.offset == b.offset && a.size == b.size && a.radius == b.radius;
}

bool takesPart(const Collider2D& c) {
  return c.enabled() && c.obj().activeInHierarchy() && !c.obj().destroyed();
}

// Calls f on each behaviour of o that is there when the call comes: the list is taken first,
// and a behaviour or object that a call before destroyed, deactivated or disabled is skipped.
template <class F>
void forEachLiveBehaviour(GameObject* o, F&& f) {
  // The object is watched as well as each behaviour, since f may destroy either. A behaviour that
  // f adds is not in the list and gets no call this time.
  const ObjRef keep(o);
  std::vector<Ref<Behaviour>> list;
  list.reserve(o->behaviours().size());
  for (auto& b : o->behaviours()) list.push_back(b.get());
  for (const Ref<Behaviour>& r : list) {
    Behaviour* b = r.get();
    if (b && keep && b->isActiveAndEnabled()) f(b);
  }
}

// Counter-clockwise for positive degrees: (1, 0) turned by 90 gives (0, 1).
Vec2 rotated(Vec2 v, float deg) {
  float r = deg * kDegToRad, cs = std::cos(r), sn = std::sin(r);
  return {v.x * cs - v.y * sn, v.x * sn + v.y * cs};
}

}  // namespace

// --- components -------------------------------------------------------------------------

BZ_REGISTER(Collider2D) {
  c.field("offset", &Collider2D::offset);
  c.field("isTrigger", &Collider2D::isTrigger);
}

BZ_REGISTER(BoxCollider2D) { c.field("size", &BoxCollider2D::size); }

BZ_REGISTER(CircleCollider2D) { c.field("radius", &CircleCollider2D::radius); }

BZ_REGISTER(Rigidbody2D) {
  c.field("bodyType", &Rigidbody2D::bodyType);
  c.field("gravityScale", &Rigidbody2D::gravityScale);
  c.field("freezeRotation", &Rigidbody2D::freezeRotation);
  c.field("velocity", &Rigidbody2D::velocity);
}

BZ_REGISTER(PointerDrag) { c.field("dragging", &PointerDrag::dragging); }

// Asking for the service is the whole effect: the first request constructs Physics, which hooks
// itself into the engine's phases.
void Collider2D::awake() {
  if (Engine* e = Engine::current()) e->service<Physics>();
}

void Rigidbody2D::awake() {
  if (Engine* e = Engine::current()) e->service<Physics>();
}

Rigidbody2D* Collider2D::attachedRigidbody() const { return obj().get<Rigidbody2D>(); }

// Works from the object's present transform and not from the physics world, so it needs no sync()
// after a move.
Rect Collider2D::bounds() const {
  const W::ShapeDef d = shapeFor(obj().lossyScale());
  const Vec2 pos = obj().position().xy();
  const float rot = obj().rotation();
  const Vec2 centre = pos + rotated(d.offset, rot);
  if (d.type == W::ShapeDef::Circle)
    return {centre.x - d.radius, centre.y - d.radius, 2 * d.radius, 2 * d.radius};
  const Vec2 h{std::fabs(d.size.x) / 2, std::fabs(d.size.y) / 2};
  // Half extents of the rotated box along the world axes.
  const float r = rot * kDegToRad, c = std::fabs(std::cos(r)), s = std::fabs(std::sin(r));
  // A 2 x 1 box turned by 90 degrees has h = (1, 0.5), c = 0 and s = 1, so e = (0.5, 1) and the
  // bounds are 1 wide and 2 high.
  const Vec2 e{h.x * c + h.y * s, h.x * s + h.y * c};
  return {centre.x - e.x, centre.y - e.y, 2 * e.x, 2 * e.y};
}

W::ShapeDef BoxCollider2D::shapeFor(Vec3 s) const {
  W::ShapeDef d;
  d.type = W::ShapeDef::Box;
  // The offset keeps the sign of the scale and the size drops it, so mirroring moves the box to
  // the other side without a negative extent: at x scale -2, offset 0.5 becomes -1 and size 1
  // becomes 2.
  d.offset = {offset.x * s.x, offset.y * s.y};
  d.size = {std::fabs(size.x * s.x), std::fabs(size.y * s.y)};
  return d;
}

W::ShapeDef CircleCollider2D::shapeFor(Vec3 s) const {
  W::ShapeDef d;
  d.type = W::ShapeDef::Circle;
  d.offset = {offset.x * s.x, offset.y * s.y};
  // One radius keeps the shape a circle under uneven scale: 0.5 at scale (2, -3) gives 1.5.
  d.radius = std::fabs(radius) * std::max(std::fabs(s.x), std::fabs(s.y));
  return d;
}

// --- the service ------------------------------------------------------------------------

Physics::Physics(Engine& engine) : engine_(engine) {
  engine.service<Input>();
  engine.onBehaviourAdded([this](Behaviour* b) { added(b); });
  engine.onBehaviourRemoved([this](Behaviour* b) { removed(b); });
  engine.onPhase(Phase::Pointer, [this] { pointerPhase(); });
  engine.onPhase(Phase::Physics, [this] { physicsPhase(); });
  // Colliders that joined before the first one asked for the service.
  std::function<void(GameObject*)> walk = [&](GameObject* o) {
    // A behaviour without an id is passed over, because added() files shapes by id. One that is
    // met here and also announced by the callback is filed once, as added() ignores an id it
    // knows.
    for (auto& b : o->behaviours())
      if (b->id()) added(b.get());
    for (auto& c : o->children()) walk(c.get());
  };
  for (GameObject* r : engine.roots()) walk(r);
}

Physics::~Physics() = default;

Physics& Physics::get() { return Engine::current()->service<Physics>(); }

Physics::DrawOrder Physics::setDrawOrder(DrawOrder order) {
  DrawOrder old = std::move(drawOrder());
  drawOrder() = std::move(order);
  return old;
}

// Only does the bookkeeping. The world ids stay empty, which makes the next sync() create the body
// and the shape.
void Physics::added(Behaviour* b) {
  if (!b->isA(Collider2D::staticClass()) || shapeOfBehaviour_.count(b->id().key())) return;
  GameObject& o = b->obj();
  // Colliders on one object share a body. The 0 is a placeholder that is replaced at once when the
  // entry is new.
  auto [it, fresh] = bodyOfObject_.try_emplace(o.id().key(), 0);
  if (fresh) {
    it->second = nextKey_++;
    Body& body = bodies_[it->second];
    body.object = &o;
    body.key = it->second;
  }
  // Bodies and shapes draw from one counter: a first object with two colliders takes 1 for its
  // body, then 2 and 3 for its shapes.
  const uint64_t key = nextKey_++;
  Shape& s = shapes_[key];
  s.collider = static_cast<Collider2D*>(b);
  s.body = it->second;
  ++bodies_[it->second].shapes;
  shapeOfBehaviour_[b->id().key()] = key;
  changed_ = true;
}

// Once the shape's record is gone, deliver() finds nothing under its key and drops events that
// still name it. The body goes with its last shape.
void Physics::removed(Behaviour* b) {
  auto it = shapeOfBehaviour_.find(b->id().key());
  if (it == shapeOfBehaviour_.end()) return;
  auto s = shapes_.find(it->second);
  shapeOfBehaviour_.erase(it);
  if (s == shapes_.end()) return;
  world_.destroyShape(s->second.id);
  auto body = bodies_.find(s->second.body);
  shapes_.erase(s);
  if (body == bodies_.end() || --body->second.shapes > 0) return;
  world_.destroyBody(body->second.id);
  // The map is keyed by object id and the body key is its value, hence the scan.
  for (auto o = bodyOfObject_.begin(); o != bodyOfObject_.end(); ++o)
    if (o->second == body->first) {
      bodyOfObject_.erase(o);
      break;
    }
  bodies_.erase(body);
}

// Replaces the world body and records what was written, so that sync() sees only later changes.
// The key stays the same across replacements.
void Physics::makeBody(Body& b, GameObject& o, Rigidbody2D* rb) {
  if (b.id != W::BodyId{}) world_.destroyBody(b.id);
  W::BodyDef d;
  d.implicit = rb == nullptr;
  d.position = o.position().xy();
  d.rotationDeg = o.rotation();
  d.key = b.key;
  b.active = o.activeInHierarchy() && !o.destroyed();
  if (rb) {
    d.kind = kindOf(rb->bodyType);
    d.gravityScale = b.active ? rb->gravityScale : 0;
    d.fixedRotation = rb->freezeRotation;
  }
  b.id = world_.createBody(d);
  b.rigidbody = rb;
  b.hasRigidbody = rb != nullptr;
  b.kind = d.kind;
  b.gravityScale = d.gravityScale;
  b.fixedRotation = d.fixedRotation;
  // Cleared so that the comparison in sync(), which runs right after this, finds a nonzero
  // Rigidbody2D velocity different and writes it to the new body.
  b.velocity = {};
  b.version = o.transformVersion();
  b.scale = o.lossyScale();
  b.placed = {d.position, d.rotationDeg};
  // Shapes remember the generation they were made on, so this makes sync() create them again on
  // the new body.
  ++b.generation;
  changed_ = true;
}

// Bodies come before shapes, because a shape needs its body's current id, scale and generation.
void Physics::sync() {
  for (auto& [key, b] : bodies_) {
    GameObject* o = b.object.get();
    if (!o) continue;
    Rigidbody2D* rb = o->get<Rigidbody2D>();
    // Comparing references catches one Rigidbody2D swapped for another. hasRigidbody catches one
    // that went away, when the stale reference and rb are both null and would look equal.
    if (b.id == W::BodyId{} || b.hasRigidbody != (rb != nullptr) || b.rigidbody.get() != rb) {
      makeBody(b, *o, rb);
    }
    const bool active = o->activeInHierarchy() && !o->destroyed();
    if (rb) {
      // An inactive object's body must not fall or drift while nobody sees it.
      const W::BodyKind kind = kindOf(rb->bodyType);
      const float gravity = active ? rb->gravityScale : 0;
      if (kind != b.kind) world_.setBodyKind(b.id, b.kind = kind);
      if (gravity != b.gravityScale) world_.setGravityScale(b.id, b.gravityScale = gravity);
      if (rb->freezeRotation != b.fixedRotation)
        world_.setFixedRotation(b.id, b.fixedRotation = rb->freezeRotation);
      // Going inactive stops the world body but leaves Rigidbody2D::velocity alone, and readBack()
      // skips inactive bodies. A body moving at (3, 0) therefore gets (3, 0) again on its return,
      // or whatever code wrote meanwhile; its spin is not restored.
      if (active != b.active) {
        world_.setLinearVelocity(b.id, active ? rb->velocity : Vec2{});
        world_.setAngularVelocity(b.id, 0);
        b.velocity = rb->velocity;
      } else if (active && rb->velocity != b.velocity) {
        // b.velocity is the value last exchanged with the world, so a difference means that code
        // wrote a new one.
        world_.setLinearVelocity(b.id, b.velocity = rb->velocity);
      }
    }
    b.active = active;
    const uint64_t v = o->transformVersion();
    // Moves made by readBack() do not show up here, since it records the version after its own
    // writes.
    if (v != b.version) {
      b.version = v;
      b.placed = {o->position().xy(), o->rotation()};
      b.scale = o->lossyScale();
      world_.setTransform(b.id, b.placed.position, b.placed.rotationDeg);
      changed_ = true;
    }
  }
  for (auto& [key, s] : shapes_) {
    Collider2D* c = s.collider.get();
    auto bit = bodies_.find(s.body);
    if (!c || bit == bodies_.end()) continue;
    const Body& b = bit->second;
    W::ShapeDef d = c->shapeFor(b.scale);
    d.trigger = c->isTrigger;
    d.enabled = takesPart(*c);
    d.key = key;
    // A missing shape, a remade body or new geometry needs a new shape. It is made under the same
    // key, which lets deliver() recognise its pairs.
    if (s.id == W::ShapeId{} || s.bodyGeneration != b.generation || !sameGeometry(d, s.made)) {
      world_.destroyShape(s.id);
      s.id = world_.createShape(b.id, d);
      s.bodyGeneration = b.generation;
      s.made = d;
      changed_ = true;
      continue;
    }
    if (d.trigger != s.made.trigger) {
      world_.setShapeTrigger(s.id, d.trigger);
      changed_ = true;
    }
    if (d.enabled != s.made.enabled) {
      world_.setShapeEnabled(s.id, d.enabled);
      changed_ = true;
    }
    s.made = d;
  }
}

// Copies the simulated pose and velocity into objects. Implicit, static and inactive bodies are
// skipped: their objects are placed by code alone.
void Physics::readBack() {
  for (auto& [key, b] : bodies_) {
    if (!b.hasRigidbody || b.kind == W::BodyKind::Static || !b.active) continue;
    GameObject* o = b.object.get();
    Rigidbody2D* rb = b.rigidbody.get();
    if (!o || !rb) continue;
    const W::Transform t = world_.transform(b.id);
    // Box2D keeps angles in radians and positions at the centre of mass: a body at rest reads
    // back a hair off what was written, which must not count as a move.
    const bool moved = (t.position - b.placed.position).length() > kSamePlace;
    const bool turned = std::fabs(t.rotationDeg - b.placed.rotationDeg) > kSameAngle;
    if (moved || turned) {
      // Position and rotation are written separately, so a body that only slides keeps its exact
      // rotation.
      if (moved) {
        o->setPosition({t.position.x, t.position.y, o->position().z});
        b.placed.position = t.position;
      }
      if (turned) {
        o->setRotation(t.rotationDeg);
        b.placed.rotationDeg = t.rotationDeg;
      }
      // Takes over the version that these writes produced; otherwise the next sync() would send
      // the same pose back to the world as if code had moved the object.
      b.version = o->transformVersion();
    }
    // Both copies are set together, so the next sync() sees no velocity change unless code writes
    // one.
    rb->velocity = b.velocity = world_.linearVelocity(b.id);
  }
}

void Physics::physicsPhase() {
  sync();
  // Cleared before the step, which covers everything synced so far; from here on the flag stands
  // for changes made by handlers.
  changed_ = false;
  std::vector<PhysicsEvent> events = world_.step(float(engine_.deltaTime()));
  // Comes before delivery so that handlers see objects where the step left them.
  readBack();
  deliver(std::move(events), true);
  for (int round = 0; round < kMaxFollowUpRounds; ++round) {
    sync();
    // sync() raises the flag but does not clear it, so a change already synced by a query inside a
    // handler still gets its follow-up step.
    if (!changed_) break;
    changed_ = false;
    deliver(world_.step(0), false);
  }
}

void Physics::deliver(std::vector<PhysicsEvent> events, bool stays) {
  // A rebuilt shape keeps its key, so its old pairs end and its new ones begin in one step:
  // for such a pair that is no change at all (a trigger pair stays, a contact goes on).
  using Pair = std::tuple<bool, uint64_t, uint64_t>;
  auto pairOf = [](const PhysicsEvent& e) {
    const bool trigger = e.kind == PhysicsEvent::TriggerEnter || e.kind == PhysicsEvent::TriggerExit ||
                         e.kind == PhysicsEvent::TriggerStay;
    // Ordering the keys makes the pair independent of which shape is named first: an exit of (3,
    // 7) and an enter of (7, 3) both give {true, 3, 7}. The flag keeps trigger pairs apart from
    // contact pairs.
    return Pair{trigger, std::min(e.shapeA, e.shapeB), std::max(e.shapeA, e.shapeB)};
  };
  // Gathered before any call is made, because an exit must be held back on account of an enter
  // that may stand later in the list.
  std::set<Pair> ended, rebuilt;
  for (const PhysicsEvent& e : events)
    if (e.kind == PhysicsEvent::TriggerExit || e.kind == PhysicsEvent::ContactEnd) ended.insert(pairOf(e));
  if (!ended.empty())
    for (const PhysicsEvent& e : events)
      if ((e.kind == PhysicsEvent::TriggerEnter || e.kind == PhysicsEvent::ContactBegin) &&
          ended.count(pairOf(e)))
        rebuilt.insert(pairOf(e));

  for (const PhysicsEvent& e : events) {
    Hook hook = Hook::Stay;
    const bool same = !rebuilt.empty() && rebuilt.count(pairOf(e));
    switch (e.kind) {
      case PhysicsEvent::TriggerEnter:
        // The enter of a rebuilt pair is passed on as a stay, so the step still reports the
        // overlap; in follow-up rounds the check below drops it.
        hook = same ? Hook::Stay : Hook::Enter;
        break;
      case PhysicsEvent::TriggerStay:
        break;
      case PhysicsEvent::TriggerExit:
        if (same) continue;
        hook = Hook::Exit;
        break;
      case PhysicsEvent::ContactBegin:
        if (same) continue;
        hook = Hook::Begin;
        break;
      case PhysicsEvent::ContactEnd:
        if (same) continue;
        hook = Hook::End;
        break;
    }
    if (hook == Hook::Stay && !stays) continue;
    // Looked up for each event, as handlers of an earlier one may have removed either shape.
    auto a = shapes_.find(e.shapeA), b = shapes_.find(e.shapeB);
    if (a == shapes_.end() || b == shapes_.end()) continue;
    // Copies, not references into the records: a handler on the first side may remove a collider
    // and with it the Shape that holds the reference.
    const Ref<Collider2D> ca = a->second.collider, cb = b->second.collider;
    callSide(ca, cb, hook);
    callSide(cb, ca, hook);
  }
}

void Physics::callSide(const Ref<Collider2D>& self, const Ref<Collider2D>& other, Hook hook) {
  Collider2D* me = self.get();
  if (!me || !other) return;
  forEachLiveBehaviour(me->gameObject(), [&](Behaviour* b) {
    // Fetched again for each behaviour, since the one before may have destroyed the other
    // collider.
    Collider2D* them = other.get();
    if (!them) return;
    switch (hook) {
      case Hook::Enter:
        engine_.guarded(b, "onTriggerEnter", [&] { b->onTriggerEnter(*them); });
        break;
      case Hook::Stay:
        engine_.guarded(b, "onTriggerStay", [&] { b->onTriggerStay(*them); });
        break;
      case Hook::Exit:
        engine_.guarded(b, "onTriggerExit", [&] { b->onTriggerExit(*them); });
        break;
      case Hook::Begin:
        engine_.guarded(b, "onContactBegin", [&] { b->onContactBegin(*them); });
        break;
      case Hook::End:
        engine_.guarded(b, "onContactEnd", [&] { b->onContactEnd(*them); });
        break;
    }
  });
}

// --- pointer ----------------------------------------------------------------------------

void Physics::callPressHook(GameObject* o, bool pressed) {
  forEachLiveBehaviour(o, [&](Behaviour* b) {
    if (pressed)
      engine_.guarded(b, "onPressed", [b] { b->onPressed(); });
    else
      engine_.guarded(b, "onReleased", [b] { b->onReleased(); });
  });
}

void Physics::pointerPhase() {
  Input& in = engine_.service<Input>();
  // The release is handled first, so when both fall in one frame the old object gets onReleased()
  // before the new one is pressed.
  if (in.pointerReleased()) {
    GameObject* o = pressed_.get();
    // Cleared before the hooks run, so pressedObject() is already null inside onReleased() unless
    // a new press has been recorded.
    pressed_ = nullptr;
    if (o) callPressHook(o, false);
  }
  if (!in.pointerPressed()) return;
  Camera* cam = Camera::main();
  if (!cam) {
    if (!noCameraLogged_) log("press: the scene has no camera, so the pointer presses nothing");
    noCameraLogged_ = true;
    return;
  }
  if (Collider2D* c = overlapPoint(cam->screenToWorld(in.pointerPosition()).xy())) {
    // Set before the hooks, so pressedObject() names this object inside onPressed().
    pressed_ = c->gameObject();
    callPressHook(c->gameObject(), true);
  }
}

// --- queries ----------------------------------------------------------------------------

std::vector<Collider2D*> Physics::sorted(const std::vector<uint64_t>& keys) {
  // The draw order is fetched once per hit and kept, so the installed function is not called again
  // during sorting.
  struct Hit {
    Collider2D* c;
    double order;
    uint64_t key;
  };
  std::vector<Hit> hits;
  for (uint64_t k : keys) {
    auto it = shapes_.find(k);
    if (it == shapes_.end()) continue;
    if (Collider2D* c = it->second.collider.get()) hits.push_back({c, drawOrderOf(c->obj()), k});
  }
  std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
    // Orders 2, 5, 5 with keys 4, 6, 9 come out as keys 9, 6, 4.
    return a.order != b.order ? a.order > b.order : a.key > b.key;
  });
  std::vector<Collider2D*> out;
  for (const Hit& h : hits) out.push_back(h.c);
  return out;
}

std::vector<Collider2D*> Physics::overlapPointAll(Vec2 p) {
  sync();
  return sorted(world_.shapesAt(p));
}

Collider2D* Physics::overlapPoint(Vec2 p) {
  std::vector<Collider2D*> all = overlapPointAll(p);
  return all.empty() ? nullptr : all.front();
}

std::optional<Physics::RayHit> Physics::raycast(Vec2 origin, Vec2 direction, float distance) {
  const float len = direction.length();
  // Written as negated comparisons so that NaN also takes the point query, as does a negative
  // distance. Past this line the division by len is well defined.
  if (!(len >= kZeroRay) || !(distance >= kZeroRay)) {
    Collider2D* c = overlapPoint(origin);
    if (!c) return std::nullopt;
    return RayHit{c, origin, {}, 0};
  }
  sync();
  // The direction need not be of unit length: (0, 2) with distance 10 is scaled by 5 and ends at
  // origin + (0, 10).
  const Vec2 to = origin + direction * (distance / len);
  const auto hit = world_.rayCast(origin, to);
  if (!hit) return std::nullopt;
  auto it = shapes_.find(hit->shape);
  Collider2D* c = it == shapes_.end() ? nullptr : it->second.collider.get();
  if (!c) return std::nullopt;
  // The fraction is of the segment from origin to `to`, whose length is distance: 0.25 of 10 gives
  // 2.5.
  return RayHit{c, hit->point, hit->normal, hit->fraction * distance};
}

// --- PointerDrag ------------------------------------------------------------------------

namespace {
std::optional<Vec2> pointerWorld() {
  Camera* cam = Camera::main();
  if (!cam) return std::nullopt;
  return cam->screenToWorld(Input::get().pointerPosition()).xy();
}
}  // namespace

void PointerDrag::onPressed() {
  auto p = pointerWorld();
  if (!p) return;
  // Pressing at (2.5, 1) on an object at (2, 1) stores (-0.5, 0). Without this offset the object's
  // origin would jump to the pointer.
  grab_ = obj().position().xy() - *p;
  dragging = true;
}

void PointerDrag::onReleased() { dragging = false; }

void PointerDrag::update() {
  if (!dragging) return;
  auto p = pointerWorld();
  // Also ends a drag whose onReleased() never came, for instance because this behaviour was
  // disabled at the release and so was skipped.
  if (!p || !Input::get().pointerHeld()) {
    dragging = false;
    return;
  }
  const Vec3 at = obj().position();
  const Vec2 to = *p + grab_;
  // A pointer at rest causes no write, so sync() gets no move to pass on.
  if (to != at.xy()) obj().setPosition({to.x, to.y, at.z});
}

}  // namespace bz
