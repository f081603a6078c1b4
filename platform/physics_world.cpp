/*
 * Wraps a Box2D world behind integer ids and turns overlaps and touches into one sorted list of
 * events. Two maps own the bodies and shapes, and Box2D's fixtures point back to the shapes
 * through their user data. During a step the listener puts solid contacts into a pending list;
 * after it, trigger pairs are found by box queries, compared with the previous step's and added to
 * the same list. Destruction between steps adds its end events there too, so they wait for the
 * next step. Masses are computed here and must be set again after Box2D calls that reset them.
 */
#include "platform/physics_world.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <unordered_map>

#include "platform/log.h"

namespace bz {
namespace {

using Kind = PhysicsEvent::Kind;

constexpr float kRadToDeg = 180.0f / kPi;
constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;
constexpr float kMinExtent = 0.005f;    // half-size / radius floor: degenerate shapes break GJK
constexpr float kPointSlop = 1e-4f;     // half-size of the box that finds candidates at a point
constexpr float kMinRayLength = 1e-6f;  // Debian's Box2D asserts on zero-length rays

bool finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }
b2Vec2 toB2(Vec2 v) { return {v.x, v.y}; }
Vec2 fromB2(b2Vec2 v) { return {v.x, v.y}; }

b2BodyType toB2(PhysicsWorld::BodyKind k) {
  switch (k) {
    case PhysicsWorld::BodyKind::Kinematic:
      return b2_kinematicBody;
    case PhysicsWorld::BodyKind::Dynamic:
      return b2_dynamicBody;
    default:
      return b2_staticBody;
  }
}

// Lower goes first in takeEvents(). The enum's own order differs, so its values can't be sorted
// directly; TriggerStay takes the default.
int rank(Kind k) {
  switch (k) {
    case PhysicsEvent::TriggerExit:
      return 0;
    case PhysicsEvent::ContactEnd:
      return 1;
    case PhysicsEvent::TriggerEnter:
      return 2;
    case PhysicsEvent::ContactBegin:
      return 3;
    default:
      return 4;
  }
}

}  // namespace

struct PhysicsWorld::Impl {
  struct Body;

  // Owned by the `shapes` map through a pointer, so its address survives rehashing. The fixture,
  // `Body::shapes`, `triggers` and `overlaps` hold it raw and must let go of it before it is
  // erased.
  struct Shape {
    uint32_t id;
    uint64_t key;
    Body* body;
    b2Fixture* fixture = nullptr;
    bool trigger, enabled;
    float density;
    ShapeDef::Type type;
    Vec2 offset, half;  // half: box half-size; x is the radius of a circle
  };

  struct Body {
    uint32_t id;
    uint64_t key;
    bool implicit;
    // The mass the caller set, or 0 for mass from density. Kept because applyMass() needs it again
    // when the shapes or the body kind change.
    float mass;
    b2Body* body = nullptr;
    std::vector<Shape*> shapes;
  };

  // One overlapping trigger pair. `a` is the trigger. Pointers stay valid: a destroyed
  // shape's pairs are removed from `overlaps` before the shape goes.
  struct Pair {
    // The shape ids in ascending order, whatever their roles. They alone identify the pair, so it
    // stays the same pair if the trigger flag moves from one shape to the other.
    uint32_t lo, hi;
    Shape *a, *b;
    bool operator<(const Pair& o) const { return lo != o.lo ? lo < o.lo : hi < o.hi; }
    bool operator==(const Pair& o) const { return lo == o.lo && hi == o.hi; }
  };

  // The ids break ties between shapes that share a key. An entry holds copies and no pointers, so
  // it can wait in `pending` after its shapes are gone.
  struct Entry {
    PhysicsEvent ev;
    uint32_t idA, idB;
  };

  static Shape* shapeOf(b2Fixture* f) { return reinterpret_cast<Shape*>(f->GetUserData().pointer); }

  // The canonical order of two shapes: by key, then by creation.
  static bool before(const Shape* x, const Shape* y) {
    return x->key != y->key ? x->key < y->key : x->id < y->id;
  }

  static Entry entry(Kind kind, const Shape* a, const Shape* b) {
    return {{kind, a->key, b->key, a->body->key, b->body->key}, a->id, b->id};
  }

  // At least one of the two must be a trigger. A solid shape 4 and a trigger 7 give lo 4, hi 7,
  // with `a` pointing to shape 7.
  static Pair pair(Shape* x, Shape* y) {
    // The trigger comes first; between two triggers, the canonical order decides.
    if (!x->trigger || (y->trigger && before(y, x))) std::swap(x, y);
    return {std::min(x->id, y->id), std::max(x->id, y->id), x, y};
  }

  struct Listener : b2ContactListener {
    Impl* impl;
    explicit Listener(Impl* i) : impl(i) {}
    void BeginContact(b2Contact* c) override { impl->recordContact(PhysicsEvent::ContactBegin, c); }
    void EndContact(b2Contact* c) override { impl->recordContact(PhysicsEvent::ContactEnd, c); }
  };

  // Keeps triggers and disabled shapes out of Box2D's contacts: triggers are tracked here.
  struct Filter : b2ContactFilter {
    // Box2D asks this before it pairs two fixtures, and again in the step after a Refilter().
    // Refusing an existing contact destroys it, which raises ContactEnd if the shapes were
    // touching.
    bool ShouldCollide(b2Fixture* fa, b2Fixture* fb) override {
      const Shape* a = shapeOf(fa);
      const Shape* b = shapeOf(fb);
      if (!a->enabled || !b->enabled || a->trigger || b->trigger) return false;
      return b2ContactFilter::ShouldCollide(fa, fb);
    }
  };

  struct TriggerQuery : b2QueryCallback {
    Shape* trigger = nullptr;
    b2AABB box;  // the trigger's own, tight
    std::vector<Pair>* out = nullptr;
    bool ReportFixture(b2Fixture* f) override {
      Shape* o = shapeOf(f);
      const Shape* t = trigger;
      if (o == t || o->body == t->body || !o->enabled) return true;
      if (t->body->implicit && o->body->implicit) return true;
      // With triggers 3 and 5 overlapping, the query of 3 records the pair and that of 5 skips it
      // here.
      if (o->trigger && o->id < t->id) return true;  // that trigger's own query finds the pair
      // The tree holds fat boxes, stretched along the motion: most candidates of a moving
      // trigger fail this cheap test before the exact one.
      const b2Transform& xf = o->body->body->GetTransform();
      b2AABB other;
      f->GetShape()->ComputeAABB(&other, xf, 0);
      if (!b2TestOverlap(box, other)) return true;
      if (b2TestOverlap(t->fixture->GetShape(), 0, f->GetShape(), 0, t->body->body->GetTransform(), xf))
        out->push_back(pair(trigger, o));
      return true;
    }
  };

  struct PointQuery : b2QueryCallback {
    b2Vec2 p;
    std::vector<const Shape*> hits;
    bool ReportFixture(b2Fixture* f) override {
      const Shape* s = shapeOf(f);
      if (s->enabled && f->TestPoint(p)) hits.push_back(s);
      return true;
    }
  };

  // Keeps the nearest hit, because Box2D reports fixtures in no particular order. `hit` means
  // nothing until `best` is set.
  struct RayQuery : b2RayCastCallback {
    const Shape* best = nullptr;
    RayHit hit;
    float ReportFixture(b2Fixture* f, const b2Vec2& point, const b2Vec2& normal, float fraction) override {
      const Shape* s = shapeOf(f);
      // -1 makes Box2D ignore this fixture and go on with the ray at its present length.
      if (!s->enabled) return -1;
      // At equal fractions the canonical order decides, so the answer does not depend on how the
      // tree is walked.
      if (!best || fraction < hit.fraction || (fraction == hit.fraction && before(s, best))) {
        best = s;
        hit = {s->key, s->body->key, fromB2(point), fromB2(normal), fraction};
      }
      // Clips the ray here, so that farther fixtures drop out.
      return fraction;
    }
  };

  // The listener and filter must outlive the world.
  Listener listener{this};
  Filter filter;
  b2World world{b2Vec2(0, -9.81f)};

  std::unordered_map<uint32_t, std::unique_ptr<Body>> bodies;
  std::unordered_map<uint32_t, std::unique_ptr<Shape>> shapes;
  std::vector<Shape*> triggers;
  // `overlaps` holds the pairs of the last step. `scratch` is the list being built, a member so
  // that its memory is reused; between steps its contents are stale.
  std::vector<Pair> overlaps, scratch;  // sorted by ids
  std::vector<Entry> pending;           // contact events and ends caused by destruction
  // Shared by bodies and shapes. Starts at 1 because 0, the value of BodyId{} and ShapeId{}, means
  // none.
  uint32_t nextId = 1;
  bool stepping = false;

  Impl() {
    world.SetContactListener(&listener);
    world.SetContactFilter(&filter);
  }

  // The flag covers the whole of step(), including the trigger pass that runs after Box2D has
  // released its own lock.
  bool refused(const char* what) const {
    if (!stepping && !world.IsLocked()) return false;
    log(std::string("physics: ") + what + " refused while the world is stepping");
    return true;
  }

  Body* body(BodyId id) const {
    auto it = bodies.find(static_cast<uint32_t>(id));
    return it == bodies.end() ? nullptr : it->second.get();
  }
  Shape* shape(ShapeId id) const {
    auto it = shapes.find(static_cast<uint32_t>(id));
    return it == shapes.end() ? nullptr : it->second.get();
  }

  // Runs inside Box2D's callbacks, so it does no more than record. Box2D's order of A and B is its
  // own; the swap puts the lower key first. Destroying a touching fixture between steps lands here
  // too.
  void recordContact(Kind kind, b2Contact* c) {
    const Shape* a = shapeOf(c->GetFixtureA());
    const Shape* b = shapeOf(c->GetFixtureB());
    if (before(b, a)) std::swap(a, b);
    pending.push_back(entry(kind, a, b));
  }

  void endTriggerPairsNow(const Shape* s) {
    auto gone = [&](const Pair& p) { return p.a == s || p.b == s; };
    for (const Pair& p : overlaps)
      if (gone(p)) pending.push_back(entry(PhysicsEvent::TriggerExit, p.a, p.b));
    // Also keeps the next updateTriggers() from reporting these exits again. remove_if() preserves
    // the order of the rest, which that merge relies on.
    overlaps.erase(std::remove_if(overlaps.begin(), overlaps.end(), gone), overlaps.end());
  }

  void setTriggerListed(Shape* s, bool listed) {
    auto it = std::find(triggers.begin(), triggers.end(), s);
    if (listed && it == triggers.end()) triggers.push_back(s);
    if (!listed && it != triggers.end()) triggers.erase(it);
  }

  // Removes every trace of a shape but its b2Fixture.
  void forgetShape(Shape* s) {
    // Must run while the shape and its body still exist: the exit events read both keys.
    endTriggerPairsNow(s);
    setTriggerListed(s, false);
  }

  // Box2D computes inertia about the body origin in floats and asserts when centring it
  // leaves nothing (a small shape far from the origin). Fixtures therefore have no density and
  // the mass is computed here in doubles, keeping the centred inertia above float rounding.
  static double massOf(const Shape* s) {
    // Half-sizes explain the factor 4: a 2 by 1 box has hx 1 and hy 0.5, so its area is 4 * 1 *
    // 0.5 = 2.
    if (!s->enabled || s->density <= 0) return 0;
    const double hx = s->half.x, hy = s->half.y;
    return s->density * (s->type == ShapeDef::Circle ? double(kPi) * hx * hx : 4.0 * hx * hy);
  }

  // Sums mass and centre over the shapes, then their inertia about that centre. Box2D's own resets
  // see fixtures of density 0 and would lose this result, so call it after whatever triggers one.
  void applyMass(Body* b) {
    if (b->body->GetType() != b2_dynamicBody) return;
    double m = 0, cx = 0, cy = 0;
    for (const Shape* s : b->shapes) {
      const double sm = massOf(s);
      if (sm <= 0) continue;
      m += sm;
      cx += sm * s->offset.x;
      cy += sm * s->offset.y;
    }
    b2MassData md;
    md.mass = 0;
    md.center.SetZero();
    md.I = 0;
    // No shape has mass: with inertia 0, Box2D lets neither contacts nor torques turn the body.
    if (m <= 0) {
      md.mass = b->mass > 0 ? b->mass : 1.0f;  // Box2D's own default for a massless dynamic body
      b->body->SetMassData(&md);
      return;
    }
    cx /= m;
    cy /= m;
    double inertia = 0;  // about the centre of mass
    for (const Shape* s : b->shapes) {
      const double sm = massOf(s);
      if (sm <= 0) continue;
      const double hx = s->half.x, hy = s->half.y;
      // A unit square of mass 1 has half-sizes 0.5, which gives (0.25 + 0.25) / 3 = 1/6.
      const double own = s->type == ShapeDef::Circle ? 0.5 * sm * hx * hx : sm * (hx * hx + hy * hy) / 3.0;
      const double dx = s->offset.x - cx, dy = s->offset.y - cy;
      // Parallel-axis theorem: carries the shape's own inertia over to the common centre.
      inertia += own + sm * (dx * dx + dy * dy);
    }
    // A set mass replaces the sum but keeps its distribution: shapes of mass 2 and inertia 0.5
    // with a set mass of 6 get inertia 1.5.
    if (b->mass > 0) {
      inertia *= b->mass / m;
      m = b->mass;
    }
    md.mass = float(m);
    md.center = b2Vec2(float(cx), float(cy));
    // SetMassData() expects inertia about the body origin and subtracts this same term to centre
    // it.
    const float shift = md.mass * b2Dot(md.center, md.center);
    // The least centred inertia that survives the subtraction in floats. For mass 1 centred 100
    // units out, the shift is 10000 and the floor about 0.019; a 0.1 by 0.1 box has only 0.0017
    // and is raised to it. The second term keeps the floor above zero when the centre is at the
    // origin.
    const double floorI = std::max(double(shift) * 16 * FLT_EPSILON, m * 1e-8);
    md.I = float(double(shift) + std::max(inertia, floorI));
    b->body->SetMassData(&md);
  }

  // Contacts a shape may now make are created at the end of a step and only begin at the
  // one after. Setting a body's transform raises Box2D's flag that looks for them at the
  // start of the next step; the same transform changes nothing else.
  static void findContactsNextStep(b2Body* b) { b->SetTransform(b->GetPosition(), b->GetAngle()); }

  void destroyFixture(Shape* s) {
    // Read first: `s` is freed before applyMass() needs the body.
    Body* b = s->body;
    forgetShape(s);
    b->shapes.erase(std::find(b->shapes.begin(), b->shapes.end(), s));
    b->body->DestroyFixture(s->fixture);  // ends touching contacts; the listener still reads s
    shapes.erase(s->id);
    applyMass(b);
  }

  // Finds the current pairs afresh and merges them with the previous step's, both sorted by ids.
  // With (1,2), (1,5) before and (1,5), (3,4) now, it records an exit for (1,2), a stay for (1,5)
  // and an enter for (3,4).
  void updateTriggers() {
    scratch.clear();
    TriggerQuery q;
    q.out = &scratch;
    for (Shape* t : triggers) {
      if (!t->enabled) continue;
      t->fixture->GetShape()->ComputeAABB(&q.box, t->body->body->GetTransform(), 0);
      q.trigger = t;
      world.QueryAABB(&q, q.box);
    }
    std::sort(scratch.begin(), scratch.end());
    scratch.erase(std::unique(scratch.begin(), scratch.end()), scratch.end());

    auto was = overlaps.begin();
    auto is = scratch.begin();
    while (was != overlaps.end() || is != scratch.end()) {
      if (is == scratch.end() || (was != overlaps.end() && *was < *is)) {
        pending.push_back(entry(PhysicsEvent::TriggerExit, was->a, was->b));
        ++was;
      } else if (was == overlaps.end() || *is < *was) {
        pending.push_back(entry(PhysicsEvent::TriggerEnter, is->a, is->b));
        ++is;
      } else {
        // Taken from the new pair, so that `a` is the trigger as of this step even if the roles
        // were swapped since the last.
        pending.push_back(entry(PhysicsEvent::TriggerStay, is->a, is->b));
        ++was;
        ++is;
      }
    }
    overlaps.swap(scratch);
  }

  // Box2D queries by box, so a tiny one around the point gathers candidates and PointQuery then
  // tests the point itself.
  std::vector<const Shape*> shapesAt(Vec2 p) const {
    PointQuery q;
    q.p = toB2(p);
    b2AABB box;
    box.lowerBound = b2Vec2(p.x - kPointSlop, p.y - kPointSlop);
    box.upperBound = b2Vec2(p.x + kPointSlop, p.y + kPointSlop);
    world.QueryAABB(&q, box);
    std::sort(q.hits.begin(), q.hits.end(), before);
    // A member of a local is not moved implicitly; without std::move the vector would be copied.
    return std::move(q.hits);
  }

  // Ids are compared last, since different shapes may carry the same key. Clearing `pending`
  // closes the batch: what is recorded afterwards belongs to the next step.
  std::vector<PhysicsEvent> takeEvents() {
    std::sort(pending.begin(), pending.end(), [](const Entry& x, const Entry& y) {
      const int rx = rank(x.ev.kind), ry = rank(y.ev.kind);
      if (rx != ry) return rx < ry;
      if (x.ev.shapeA != y.ev.shapeA) return x.ev.shapeA < y.ev.shapeA;
      if (x.ev.shapeB != y.ev.shapeB) return x.ev.shapeB < y.ev.shapeB;
      if (x.idA != y.idA) return x.idA < y.idA;
      return x.idB < y.idB;
    });
    std::vector<PhysicsEvent> out;
    out.reserve(pending.size());
    for (const Entry& e : pending) out.push_back(e.ev);
    pending.clear();
    return out;
  }
};

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::setGravity(Vec2 g) {
  if (impl_->refused("setGravity")) return;
  if (!finite(g)) {
    log("physics: non-finite gravity ignored");
    return;
  }
  impl_->world.SetGravity(toB2(g));
}

Vec2 PhysicsWorld::gravity() const { return fromB2(impl_->world.GetGravity()); }

PhysicsWorld::BodyId PhysicsWorld::createBody(const BodyDef& def) {
  if (impl_->refused("createBody")) return BodyId{};
  b2BodyDef bd;
  bd.type = def.implicit ? b2_staticBody : toB2(def.kind);
  if (finite(def.position)) bd.position = toB2(def.position);
  if (std::isfinite(def.rotationDeg)) bd.angle = def.rotationDeg * kDegToRad;
  if (std::isfinite(def.gravityScale)) bd.gravityScale = def.gravityScale;
  bd.fixedRotation = def.fixedRotation;

  auto b = std::make_unique<Impl::Body>();
  b->id = impl_->nextId++;
  b->key = def.key;
  b->implicit = def.implicit;
  // Negative and non-finite masses become 0, which means mass from density.
  b->mass = std::isfinite(def.mass) ? std::max(def.mass, 0.0f) : 0.0f;
  b->body = impl_->world.CreateBody(&bd);
  const BodyId id{b->id};
  impl_->applyMass(b.get());
  impl_->bodies.emplace(b->id, std::move(b));
  return id;
}

// The shapes are forgotten while their keys can be read and freed once Box2D has let go of the
// fixtures, which DestroyBody() destroys itself.
void PhysicsWorld::destroyBody(BodyId id) {
  if (impl_->refused("destroyBody")) return;
  Impl::Body* b = impl_->body(id);
  if (!b) return;
  for (Impl::Shape* s : b->shapes) impl_->forgetShape(s);
  impl_->world.DestroyBody(b->body);  // ends touching contacts; the listener still reads the shapes
  for (Impl::Shape* s : b->shapes) impl_->shapes.erase(s->id);
  impl_->bodies.erase(b->id);
}

PhysicsWorld::ShapeId PhysicsWorld::createShape(BodyId bodyId, const ShapeDef& def) {
  if (impl_->refused("createShape")) return ShapeId{};
  Impl::Body* b = impl_->body(bodyId);
  if (!b) return ShapeId{};
  // A size of -2 gives half-size 1; 0 and NaN both give kMinExtent.
  auto extent = [](float v) { return std::isfinite(v) ? std::max(std::fabs(v), kMinExtent) : kMinExtent; };

  auto s = std::make_unique<Impl::Shape>();
  s->id = impl_->nextId++;
  s->key = def.key;
  s->body = b;
  s->trigger = def.trigger;
  s->enabled = def.enabled;
  s->density = std::isfinite(def.density) ? std::max(def.density, 0.0f) : 0.0f;
  s->type = def.type;
  s->offset = finite(def.offset) ? def.offset : Vec2{};
  s->half = def.type == ShapeDef::Circle ? Vec2{extent(def.radius), 0}
                                         : Vec2{extent(def.size.x * 0.5f), extent(def.size.y * 0.5f)};

  // Both are declared outside the branch because `fd` points to one of them until CreateFixture()
  // has cloned it.
  b2PolygonShape box;
  b2CircleShape circle;
  b2FixtureDef fd;
  if (def.type == ShapeDef::Circle) {
    circle.m_p = toB2(s->offset);
    circle.m_radius = s->half.x;
    fd.shape = &circle;
  } else {
    box.SetAsBox(s->half.x, s->half.y, toB2(s->offset), 0);
    fd.shape = &box;
  }
  fd.density = 0;  // see applyMass
  fd.friction = std::isfinite(def.friction) ? std::max(def.friction, 0.0f) : 0.2f;
  fd.restitution = std::isfinite(def.restitution) ? std::max(def.restitution, 0.0f) : 0.0f;
  fd.isSensor = def.trigger;
  fd.userData.pointer = reinterpret_cast<uintptr_t>(s.get());

  Impl::Shape* raw = s.get();
  impl_->shapes.emplace(raw->id, std::move(s));
  raw->fixture = b->body->CreateFixture(&fd);
  b->shapes.push_back(raw);
  if (raw->trigger) impl_->triggers.push_back(raw);
  impl_->applyMass(b);
  return ShapeId{raw->id};
}

void PhysicsWorld::destroyShape(ShapeId id) {
  if (impl_->refused("destroyShape")) return;
  if (Impl::Shape* s = impl_->shape(id)) impl_->destroyFixture(s);
}

void PhysicsWorld::setShapeEnabled(ShapeId id, bool enabled) {
  if (impl_->refused("setShapeEnabled")) return;
  Impl::Shape* s = impl_->shape(id);
  if (!s || s->enabled == enabled) return;
  // Disabling leaves the trigger pairs in `overlaps`; the next updateTriggers() no longer finds
  // them and ends them then.
  s->enabled = enabled;
  s->fixture->Refilter();  // Box2D drops or makes the solid contacts at the next step
  if (enabled) impl_->findContactsNextStep(s->body->body);
  impl_->applyMass(s->body);
}

void PhysicsWorld::setShapeTrigger(ShapeId id, bool trigger) {
  if (impl_->refused("setShapeTrigger")) return;
  Impl::Shape* s = impl_->shape(id);
  if (!s || s->trigger == trigger) return;
  // The mass stays as it is: massOf() ignores this flag, so a trigger weighs as much as a solid
  // shape.
  s->trigger = trigger;
  s->fixture->SetSensor(trigger);
  s->fixture->Refilter();
  if (!trigger) impl_->findContactsNextStep(s->body->body);
  impl_->setTriggerListed(s, trigger);
}

void PhysicsWorld::setTransform(BodyId id, Vec2 position, float rotationDeg) {
  if (impl_->refused("setTransform")) return;
  Impl::Body* b = impl_->body(id);
  if (!b) return;
  if (!finite(position) || !std::isfinite(rotationDeg)) {
    log("physics: non-finite transform ignored");
    return;
  }
  b->body->SetTransform(toB2(position), rotationDeg * kDegToRad);
  // A sleeping body's contacts are not updated: it would never touch what it was moved into.
  if (b->body->GetType() != b2_staticBody) b->body->SetAwake(true);
}

PhysicsWorld::Transform PhysicsWorld::transform(BodyId id) const {
  const Impl::Body* b = impl_->body(id);
  if (!b) return {};
  return {fromB2(b->body->GetPosition()), b->body->GetAngle() * kRadToDeg};
}

void PhysicsWorld::setBodyKind(BodyId id, BodyKind kind) {
  if (impl_->refused("setBodyKind")) return;
  Impl::Body* b = impl_->body(id);
  if (!b || b->implicit) return;
  b->body->SetType(toB2(kind));
  impl_->findContactsNextStep(b->body);
  // Needed after SetType(), which makes Box2D reset the mass data.
  impl_->applyMass(b);
}

void PhysicsWorld::setGravityScale(BodyId id, float scale) {
  if (impl_->refused("setGravityScale")) return;
  Impl::Body* b = impl_->body(id);
  if (!b || !std::isfinite(scale)) return;
  b->body->SetGravityScale(scale);
  // A sleeping body is not simulated and would ignore the new scale until something woke it.
  b->body->SetAwake(true);
}

void PhysicsWorld::setFixedRotation(BodyId id, bool fixed) {
  if (impl_->refused("setFixedRotation")) return;
  Impl::Body* b = impl_->body(id);
  if (!b) return;
  b->body->SetFixedRotation(fixed);
  // SetFixedRotation() resets Box2D's mass data; this puts the computed mass back.
  impl_->applyMass(b);
}

void PhysicsWorld::setMass(BodyId id, float mass) {
  if (impl_->refused("setMass")) return;
  Impl::Body* b = impl_->body(id);
  if (!b || !std::isfinite(mass)) return;
  b->mass = std::max(mass, 0.0f);
  impl_->applyMass(b);
}

void PhysicsWorld::setLinearVelocity(BodyId id, Vec2 v) {
  if (impl_->refused("setLinearVelocity")) return;
  Impl::Body* b = impl_->body(id);
  if (b && finite(v)) b->body->SetLinearVelocity(toB2(v));
}

Vec2 PhysicsWorld::linearVelocity(BodyId id) const {
  const Impl::Body* b = impl_->body(id);
  return b ? fromB2(b->body->GetLinearVelocity()) : Vec2{};
}

void PhysicsWorld::setAngularVelocity(BodyId id, float degPerSecond) {
  if (impl_->refused("setAngularVelocity")) return;
  Impl::Body* b = impl_->body(id);
  if (b && std::isfinite(degPerSecond)) b->body->SetAngularVelocity(degPerSecond * kDegToRad);
}

float PhysicsWorld::angularVelocity(BodyId id) const {
  const Impl::Body* b = impl_->body(id);
  return b ? b->body->GetAngularVelocity() * kRadToDeg : 0.0f;
}

bool PhysicsWorld::awake(BodyId id) const {
  const Impl::Body* b = impl_->body(id);
  return b && b->body->IsAwake();
}

std::vector<PhysicsEvent> PhysicsWorld::step(float dt) {
  if (impl_->refused("step")) return {};
  if (!std::isfinite(dt) || dt < 0) dt = 0;
  impl_->stepping = true;
  // Clears the flag on exceptions too; left set, it would have later calls refused for good.
  struct Guard {
    bool& flag;
    ~Guard() { flag = false; }
  } guard{impl_->stepping};
  impl_->world.Step(dt, kVelocityIterations, kPositionIterations);
  // Comes after the solver so that overlaps are tested at the new positions, and before
  // takeEvents() so that both sorts of event leave together.
  impl_->updateTriggers();
  return impl_->takeEvents();
}

std::vector<uint64_t> PhysicsWorld::shapesAt(Vec2 p) const {
  if (impl_->refused("shapesAt") || !finite(p)) return {};
  std::vector<uint64_t> keys;
  for (const Impl::Shape* s : impl_->shapesAt(p)) keys.push_back(s->key);
  return keys;
}

std::optional<PhysicsWorld::RayHit> PhysicsWorld::rayCast(Vec2 from, Vec2 to) const {
  if (impl_->refused("rayCast") || !finite(from) || !finite(to)) return std::nullopt;
  if ((to - from).length() < kMinRayLength) {
    const std::vector<const Impl::Shape*> hits = impl_->shapesAt(from);
    if (hits.empty()) return std::nullopt;
    return RayHit{hits.front()->key, hits.front()->body->key, from, {}, 0};
  }
  Impl::RayQuery q;
  impl_->world.RayCast(&q, toB2(from), toB2(to));
  // Still null if the ray met nothing or just disabled shapes.
  if (!q.best) return std::nullopt;
  return q.hit;
}

}  // namespace bz
