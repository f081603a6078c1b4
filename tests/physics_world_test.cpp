/*
 * Drives PhysicsWorld through its public calls and checks the events, queries and body positions
 * that come back. Small helpers build bodies and boxes from keys, advance the world in fixed
 * steps, and turn events into short strings, so a test compares whole lists, order included. A
 * typical test places shapes, steps once to start the pairs, changes something through
 * setTransform, a flag or a destroy call, and expects the matching event from the very next step.
 * Point and ray queries are checked separately, as they answer without a step. Worlds are built
 * afresh for each case, so no state passes between cases.
 */
#include "platform/physics_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/log.h"
#include "tests/test_support.h"

namespace bz {
namespace {

using W = PhysicsWorld;
using Event = PhysicsEvent;
using Events = std::vector<Event>;

// Sixty of these steps make one simulated second, which is what the step counts of 60 and 120
// below rely on.
constexpr float kDt = 1.0f / 60;

// Who holds a collider: an implicit static body (the object has no rigid body) or a rigid body.
enum class Holder { None, Static, Kinematic, Dynamic };

const char* name(Holder h) {
  switch (h) {
    case Holder::None:
      return "none";
    case Holder::Static:
      return "static";
    case Holder::Kinematic:
      return "kinematic";
    default:
      return "dynamic";
  }
}

// Each kind needs its own word: the determinism test casts 0 to 4 to Kind and searches the log for
// these words to prove that all five occurred.
const char* name(Event::Kind k) {
  switch (k) {
    case Event::TriggerEnter:
      return "enter";
    case Event::TriggerStay:
      return "stay";
    case Event::TriggerExit:
      return "exit";
    case Event::ContactBegin:
      return "begin";
    default:
      return "end";
  }
}

// "enter 10/20 (1/2)": kind, shape keys, body keys. Readable in failure diffs.
std::string str(const Event& e) {
  return std::string(name(e.kind)) + " " + std::to_string(e.shapeA) + "/" + std::to_string(e.shapeB) + " (" +
         std::to_string(e.bodyA) + "/" + std::to_string(e.bodyB) + ")";
}

// Keeps the order of the events, so comparing the result with a Lines value checks sorting as well
// as content.
std::vector<std::string> strs(const Events& events) {
  std::vector<std::string> out;
  for (const Event& e : events) out.push_back(str(e));
  return out;
}

using Lines = std::vector<std::string>;

// Holder::None becomes a static body with the implicit flag set, while Holder::Static is the same
// kind without the flag. Gravity scale defaults to 0 so that a dynamic body stays where it was
// put; tests that need falling pass 1.
W::BodyId body(W& w, Holder h, Vec2 pos, uint64_t key, float gravityScale = 0) {
  W::BodyDef d;
  d.implicit = h == Holder::None;
  d.kind = h == Holder::Kinematic ? W::BodyKind::Kinematic
           : h == Holder::Dynamic ? W::BodyKind::Dynamic
                                  : W::BodyKind::Static;
  d.position = pos;
  d.gravityScale = gravityScale;
  d.key = key;
  return w.createBody(d);
}

// The size is the full width and height, not half extents: a {1, 1} box at x = -3 reaches from
// -3.5 to -2.5. The offset is relative to the body and turns with it.
W::ShapeId box(W& w, W::BodyId b, uint64_t key, bool trigger, Vec2 size = {1, 1}, Vec2 offset = {}) {
  W::ShapeDef d;
  d.size = size;
  d.offset = offset;
  d.trigger = trigger;
  d.key = key;
  return w.createShape(b, d);
}

W::ShapeId circle(W& w, W::BodyId b, uint64_t key, float radius, Vec2 offset = {}) {
  W::ShapeDef d;
  d.type = W::ShapeDef::Circle;
  d.radius = radius;
  d.offset = offset;
  d.key = key;
  return w.createShape(b, d);
}

// Joins the events of all steps into one list. Step boundaries are lost, so callers use it where
// nothing, a single event or a plain count is expected.
Events run(W& w, int steps) {
  Events all;
  for (int i = 0; i < steps; ++i) {
    Events e = w.step(kDt);
    all.insert(all.end(), e.begin(), e.end());
  }
  return all;
}

// Looks at the shape keys only; body keys are a separate numbering and may hold the same values.
bool names(const Event& e, uint64_t shape) { return e.shapeA == shape || e.shapeB == shape; }

// A collider moved by setTransform into a resting target and out again, for every pair of
// holders. Both sit still for a second first, long enough for Box2D to put them to sleep.
TEST(PhysicsWorld, TriggerEventsForEveryHolderMovedByCode) {
  struct Case {
    Holder mover, target;
    bool events;
  };
  // Only two implicit static bodies give no trigger events. One explicit holder on either side is
  // enough, even if it is static.
  const Case cases[] = {
      {Holder::None, Holder::None, false},          {Holder::None, Holder::Static, true},
      {Holder::None, Holder::Kinematic, true},      {Holder::None, Holder::Dynamic, true},
      {Holder::Static, Holder::None, true},         {Holder::Static, Holder::Static, true},
      {Holder::Static, Holder::Kinematic, true},    {Holder::Static, Holder::Dynamic, true},
      {Holder::Kinematic, Holder::None, true},      {Holder::Kinematic, Holder::Static, true},
      {Holder::Kinematic, Holder::Kinematic, true}, {Holder::Kinematic, Holder::Dynamic, true},
      {Holder::Dynamic, Holder::None, true},        {Holder::Dynamic, Holder::Static, true},
      {Holder::Dynamic, Holder::Kinematic, true},   {Holder::Dynamic, Holder::Dynamic, true},
  };
  enum Side { MoverIsTrigger, TargetIsTrigger, BothTriggers };
  for (const Case& c : cases) {
    for (Side side : {MoverIsTrigger, TargetIsTrigger, BothTriggers}) {
      SCOPED_TRACE(testing::Message() << name(c.mover) << " into " << name(c.target) << ", side " << side);
      W w;
      // The unit boxes start well apart: the mover spans x from -5.5 to -4.5, the target from -0.5
      // to 0.5. The first enter can therefore come only from the setTransform below.
      const W::BodyId mover = body(w, c.mover, {-5, 0}, 1);
      const W::BodyId target = body(w, c.target, {0, 0}, 2);
      // A shape is a trigger unless the side names the other one alone, so BothTriggers makes both
      // calls pass true.
      box(w, mover, 20, side != TargetIsTrigger);
      box(w, target, 10, side != MoverIsTrigger);
      // shapeA is the trigger; of two triggers, the lower key.
      const std::string pair = side == MoverIsTrigger ? "20/10 (1/2)" : "10/20 (2/1)";

      EXPECT_EQ(strs(run(w, 60)), Lines{});
      if (c.mover == Holder::Dynamic || c.mover == Holder::Kinematic) {
        // Proves that the body really sleeps before the move. Otherwise the case would not show
        // that setTransform gets a sleeping pair noticed.
        EXPECT_FALSE(w.awake(mover));
      }

      // Lands the mover partly over the target and turned by 30 degrees, deep enough that the
      // overlap is beyond doubt. The enter has to come from the single step that follows.
      w.setTransform(mover, {0.5f, 0.25f}, 30);
      const Events in = w.step(kDt);
      EXPECT_EQ(strs(in), c.events ? Lines{"enter " + pair} : Lines{});

      // Asleep again or not, the pair keeps overlapping.
      const Events still = run(w, 60);
      // One stay per step, so 60 in all. A sleeping pair that went quiet would make the count too
      // small.
      EXPECT_EQ(still.size(), c.events ? 60u : 0u);
      for (const Event& e : still) EXPECT_EQ(str(e), "stay " + pair);

      w.setTransform(mover, {5, 0}, 0);
      EXPECT_EQ(strs(w.step(kDt)), c.events ? Lines{"exit " + pair} : Lines{});
      // The exit is reported once; the steps after it stay silent.
      EXPECT_EQ(strs(run(w, 3)), Lines{});
    }
  }
}

TEST(PhysicsWorld, StayComesOncePerStepForEachOngoingPair) {
  W w;
  const W::BodyId t = body(w, Holder::Kinematic, {0, 0}, 1);
  // This trigger spans x from -1 to 1. The boxes at 0.8 and -0.8 reach into it by 0.7 each, while
  // the one at 4 begins at 3.5.
  box(w, t, 5, true, {2, 2});
  box(w, body(w, Holder::None, {0.8f, 0}, 2), 7, false);
  box(w, body(w, Holder::None, {-0.8f, 0}, 3), 6, false);
  box(w, body(w, Holder::None, {4, 0}, 4), 8, false);  // out of reach

  // Shape 7 was created before shape 6, yet 5/6 comes first: events of one kind are sorted by key.
  EXPECT_EQ(strs(w.step(kDt)), (Lines{"enter 5/6 (1/3)", "enter 5/7 (1/2)"}));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(strs(w.step(kDt)), (Lines{"stay 5/6 (1/3)", "stay 5/7 (1/2)"}));
  // A zero step updates the pairs without moving anything.
  w.setTransform(t, {1.6f, 0}, 0);
  // The trigger now spans 0.6 to 2.6. Shape 6 ends at -0.3 and is left behind, shape 7 reaches 1.3
  // and still overlaps, and shape 8 at 3.5 is still out of reach.
  EXPECT_EQ(strs(w.step(0)), (Lines{"exit 5/6 (1/3)", "stay 5/7 (1/2)"}));
}

TEST(PhysicsWorld, DisablingEndsPairsAtTheNextStep) {
  for (bool disableTrigger : {true, false}) {
    SCOPED_TRACE(disableTrigger ? "trigger disabled" : "other disabled");
    W w;
    const W::ShapeId trigger = box(w, body(w, Holder::Kinematic, {0, 0}, 1), 10, true);
    const W::ShapeId other = box(w, body(w, Holder::None, {0.5f, 0}, 2), 20, false);
    const W::ShapeId off = disableTrigger ? trigger : other;
    EXPECT_EQ(strs(w.step(kDt)), Lines{"enter 10/20 (1/2)"});

    w.setShapeEnabled(off, false);
    EXPECT_EQ(strs(w.step(kDt)), Lines{"exit 10/20 (1/2)"});
    EXPECT_EQ(strs(run(w, 3)), Lines{});
    // The point lies inside both boxes (-0.5 to 0.5 and 0 to 1), so the answer shows that the
    // disabled shape, and only that one, is hidden from queries.
    EXPECT_EQ(w.shapesAt({0.2f, 0}), std::vector<uint64_t>{disableTrigger ? 20u : 10u});

    w.setShapeEnabled(off, true);
    EXPECT_EQ(strs(w.step(kDt)), Lines{"enter 10/20 (1/2)"});
    // Off and on again between two steps: the pair never ended.
    w.setShapeEnabled(off, false);
    w.setShapeEnabled(off, true);
    EXPECT_EQ(strs(w.step(kDt)), Lines{"stay 10/20 (1/2)"});
    // A trigger made solid no longer makes a trigger pair.
    w.setShapeTrigger(trigger, false);
    EXPECT_EQ(strs(w.step(kDt)), Lines{"exit 10/20 (1/2)"});
  }
}

// Goes through both ways a pair can lose a member, by its shape or by its whole body, on either
// side of the pair. The exit must still carry the keys of what was destroyed, and the key must not
// turn up again in later events or queries.
TEST(PhysicsWorld, DestroyingEndsPairsAndSilencesTheKey) {
  enum What { TriggerShape, OtherShape, TriggerBody, OtherBody };
  for (What what : {TriggerShape, OtherShape, TriggerBody, OtherBody}) {
    SCOPED_TRACE(testing::Message() << "destroying " << what);
    W w;
    const W::BodyId tb = body(w, Holder::Kinematic, {0, 0}, 1);
    const W::BodyId ob = body(w, Holder::None, {0.5f, 0}, 2);
    const W::ShapeId ts = box(w, tb, 10, true);
    const W::ShapeId os = box(w, ob, 20, false);
    box(w, body(w, Holder::None, {-0.5f, 0}, 3), 30, false);  // a bystander pair that goes on
    EXPECT_EQ(strs(w.step(kDt)), (Lines{"enter 10/20 (1/2)", "enter 10/30 (1/3)"}));

    const uint64_t gone = what == TriggerShape || what == TriggerBody ? 10 : 20;
    auto destroy = [&] {
      if (what == TriggerShape) w.destroyShape(ts);
      if (what == OtherShape) w.destroyShape(os);
      if (what == TriggerBody) w.destroyBody(tb);
      if (what == OtherBody) w.destroyBody(ob);
    };
    destroy();
    destroy();  // stale ids are harmless
    // Enabling a destroyed shape must not bring it back; the exit expected below would be missing
    // if it did.
    w.setShapeEnabled(what == TriggerShape || what == TriggerBody ? ts : os, true);
    if (what == TriggerBody || what == OtherBody) {
      const W::BodyId stale = what == TriggerBody ? tb : ob;
      w.setTransform(stale, {3, 3}, 0);
      // A stale body id reads as the origin. For the other body this differs from its last
      // position, 0.5, and from the {3, 3} just passed in.
      EXPECT_EQ(w.transform(stale).position, (Vec2{0, 0}));
    }

    // Losing the trigger ends both of its pairs, while losing shape 20 leaves the pair with the
    // bystander going on as a stay.
    const Lines expected = what == TriggerShape || what == TriggerBody
                               ? Lines{"exit 10/20 (1/2)", "exit 10/30 (1/3)"}
                               : Lines{"exit 10/20 (1/2)", "stay 10/30 (1/3)"};
    EXPECT_EQ(strs(w.step(kDt)), expected);
    for (const Event& e : run(w, 10)) EXPECT_FALSE(names(e, gone)) << str(e);
    const std::vector<uint64_t> here = w.shapesAt({0, 0});
    EXPECT_EQ(std::count(here.begin(), here.end(), gone), 0);
  }
}

// A dynamic box falls on the floor, rests, is lifted away, falls again, and the floor is
// taken away under it: begin, end, begin, end.
TEST(PhysicsWorld, SolidContactBeginsAndEndsWithAFallingBox) {
  W w;
  const W::BodyId floor = body(w, Holder::None, {0, -0.5f}, 100);
  // The floor is 1 high and centred at -0.5, so its top is at y = 0 and a unit box rests with its
  // centre at 0.5.
  const W::ShapeId floorShape = box(w, floor, 9, false, {20, 1});
  const W::BodyId crate = body(w, Holder::Dynamic, {0, 3}, 200, 1);
  box(w, crate, 4, false);

  // The crate falls 2.5 units, which takes about 0.7 s, and has the rest of the two seconds to
  // settle. A single begin also means that landing does not break and renew the contact.
  EXPECT_EQ(strs(run(w, 120)), Lines{"begin 4/9 (200/100)"});  // shapeA: the lower key
  EXPECT_NEAR(w.transform(crate).position.y, 0.5f, 0.02f);
  EXPECT_NEAR(w.transform(crate).rotationDeg, 0, 0.5f);

  w.setTransform(crate, {0, 5}, 0);
  // Makes the second fall start from rest. Its 4.5 units take just under one second, again well
  // within 120 steps.
  w.setLinearVelocity(crate, {0, 0});
  EXPECT_EQ(strs(w.step(kDt)), Lines{"end 4/9 (200/100)"});
  EXPECT_EQ(strs(run(w, 120)), Lines{"begin 4/9 (200/100)"});

  // Only the shape goes; the floor body lives on. The end event still names both keys.
  w.destroyShape(floorShape);
  EXPECT_EQ(strs(w.step(kDt)), Lines{"end 4/9 (200/100)"});
  EXPECT_EQ(strs(run(w, 30)), Lines{});
  EXPECT_LT(w.transform(crate).position.y, 0);  // nothing holds it up any more
}

TEST(PhysicsWorld, SolidContactFollowsEnabledAndTriggerFlags) {
  W w;
  const W::ShapeId floor = box(w, body(w, Holder::Static, {0, -0.5f}, 1), 1, false, {20, 1});
  const W::BodyId crate = body(w, Holder::Dynamic, {0, 1}, 2, 1);
  box(w, crate, 2, false);
  EXPECT_EQ(strs(run(w, 120)), Lines{"begin 1/2 (1/2)"});
  w.setShapeEnabled(floor, false);
  EXPECT_EQ(strs(w.step(kDt)), Lines{"end 1/2 (1/2)"});
  EXPECT_EQ(strs(run(w, 10)), Lines{});
  const float sunk = w.transform(crate).position.y;
  // Resting height is 0.5. Eleven steps of free fall lower the crate by about 0.18, so it is
  // clearly sinking but still overlaps the floor, which the next check needs.
  EXPECT_LT(sunk, 0.45f);
  // Back on while the crate is sinking through: the contact starts again at once.
  w.setShapeEnabled(floor, true);
  EXPECT_EQ(strs(w.step(kDt)), Lines{"begin 1/2 (1/2)"});
  // A trigger floor trades the contact for a trigger pair, and back.
  w.setShapeTrigger(floor, true);
  // One step reports both halves of the change, the ending first. The pair keeps its keys, since
  // shape 1 is the lower key and also the trigger.
  EXPECT_EQ(strs(w.step(kDt)), (Lines{"end 1/2 (1/2)", "enter 1/2 (1/2)"}));
  w.setShapeTrigger(floor, false);
  EXPECT_EQ(strs(w.step(kDt)), (Lines{"exit 1/2 (1/2)", "begin 1/2 (1/2)"}));
}

TEST(PhysicsWorld, PointQueryFindsEveryEnabledShapeAndSeesMovesAtOnce) {
  W w;
  const W::BodyId a = body(w, Holder::Static, {0, 0}, 1);
  box(w, a, 30, false, {2, 2});
  circle(w, body(w, Holder::Dynamic, {0.5f, 0}, 2), 10, 1);
  box(w, body(w, Holder::None, {0, 0}, 3), 20, true);
  const W::ShapeId off = box(w, body(w, Holder::None, {0, 0}, 4), 5, false);
  w.setShapeEnabled(off, false);
  const W::BodyId far = body(w, Holder::Kinematic, {9, 9}, 5);
  box(w, far, 1, false);

  // The point is inside the 2 by 2 box, the circle and the trigger box. Keys come back in
  // ascending order, not in creation order, and the disabled shape 5 is left out.
  EXPECT_EQ(w.shapesAt({0.2f, 0}), (std::vector<uint64_t>{10, 20, 30}));
  // Only the circle reaches this far: centre 0.5 plus radius 1 gives 1.5, while the large box
  // stops at 1.
  EXPECT_EQ(w.shapesAt({1.4f, 0}), (std::vector<uint64_t>{10}));
  EXPECT_EQ(w.shapesAt({5, 5}), (std::vector<uint64_t>{}));

  w.setTransform(a, {-20, 0}, 0);  // no step in between
  w.setTransform(far, {0.2f, 0}, 0);
  // Shape 30 has left and shape 1 has arrived, although no step ran after the two moves.
  EXPECT_EQ(w.shapesAt({0.2f, 0}), (std::vector<uint64_t>{1, 10, 20}));

  // Offsets and sizes are in the body's frame; angles in degrees.
  W r;
  const W::BodyId arm = body(r, Holder::Kinematic, {10, 10}, 1);
  // The offset puts the box at (12, 10). Turning the body by 90 degrees takes the offset {2, 0} to
  // {0, 2}, so the box is then found at (10, 12).
  box(r, arm, 7, false, {0.5f, 0.2f}, {2, 0});
  EXPECT_EQ(r.shapesAt({12, 10}), (std::vector<uint64_t>{7}));
  EXPECT_EQ(r.shapesAt({10, 12}), (std::vector<uint64_t>{}));
  r.setTransform(arm, {10, 10}, 90);
  EXPECT_EQ(r.shapesAt({10, 12}), (std::vector<uint64_t>{7}));
  EXPECT_EQ(r.shapesAt({12, 10}), (std::vector<uint64_t>{}));
}

TEST(PhysicsWorld, RayCastFindsTheFirstHitAndZeroLengthIsAPointQuery) {
  W w;
  box(w, body(w, Holder::None, {-3, 0}, 1), 50, false);
  box(w, body(w, Holder::None, {4, 0}, 2), 40, true);  // triggers are hit too
  const W::ShapeId off = box(w, body(w, Holder::None, {0, 0}, 3), 60, false);
  w.setShapeEnabled(off, false);

  auto hit = w.rayCast({-10, 0}, {10, 0});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->shape, 50u);
  EXPECT_EQ(hit->body, 1u);
  EXPECT_NEAR(hit->point.x, -3.5f, 1e-3f);
  EXPECT_NEAR(hit->normal.x, -1, 1e-3f);
  // The fraction is the share of the whole ray: the near face at -3.5 is 6.5 units from the start
  // of a ray 20 units long, so 0.325.
  EXPECT_NEAR(hit->fraction, 6.5f / 20, 1e-3f);

  // Cast the other way, the nearest shape is the trigger, entered through its right face at 4.5.
  hit = w.rayCast({10, 0}, {-10, 0});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->shape, 40u);
  EXPECT_NEAR(hit->point.x, 4.5f, 1e-3f);

  EXPECT_FALSE(w.rayCast({-10, 3}, {10, 3}));
  EXPECT_FALSE(w.rayCast({-1, 0}, {1, 0}));  // only the disabled shape on the way

  // Zero length would abort inside Box2D.
  hit = w.rayCast({4.2f, 0.1f}, {4.2f, 0.1f});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->shape, 40u);
  EXPECT_EQ(hit->fraction, 0);
  // The disabled shape covers the origin, so a zero-length ray there finds nothing, as a longer
  // one does.
  EXPECT_FALSE(w.rayCast({0, 0}, {0, 0}));
}

TEST(PhysicsWorld, SimulationMovesDynamicBodiesOnly) {
  struct Case {
    const char* what;
    Holder holder;
    float gravityScale;
    std::optional<Vec2> gravity;  // none: the default
    // Velocity is updated before position, so n steps fall g * dt * dt * n(n + 1) / 2. For 60
    // steps that is 9.81 / 3600 * 1830 = 4.99, not the 4.905 of the exact formula, and the
    // tolerance of 0.05 tells the two apart.
    float expectedY;              // after 1 s from y = 0, by Box2D's semi-implicit Euler
  };
  const Case cases[] = {
      {"dynamic, default gravity", Holder::Dynamic, 1, std::nullopt, -4.99f},
      {"dynamic, double scale", Holder::Dynamic, 2, std::nullopt, -9.97f},
      {"dynamic, no scale", Holder::Dynamic, 0, std::nullopt, 0},
      {"dynamic, gravity up", Holder::Dynamic, 1, Vec2{0, 9.81f}, 4.99f},
      {"dynamic, no gravity", Holder::Dynamic, 1, Vec2{0, 0}, 0},
      {"kinematic", Holder::Kinematic, 1, std::nullopt, 0},
      {"static", Holder::Static, 1, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    W w;
    if (c.gravity) w.setGravity(*c.gravity);
    const W::BodyId b = body(w, c.holder, {0, 0}, 1, c.gravityScale);
    box(w, b, 1, false);
    run(w, 60);
    EXPECT_NEAR(w.transform(b).position.y, c.expectedY, 0.05f);
  }

  W w;
  w.setGravity({0, 0});
  const W::BodyId spinner = body(w, Holder::Dynamic, {0, 0}, 1);
  box(w, spinner, 1, false);
  // Angular velocity is in degrees per second: one second at 90 turns the box by 90 degrees while
  // it drifts 2 units to the right.
  w.setAngularVelocity(spinner, 90);
  w.setLinearVelocity(spinner, {2, 0});
  run(w, 60);
  EXPECT_NEAR(w.transform(spinner).rotationDeg, 90, 1);
  EXPECT_NEAR(w.transform(spinner).position.x, 2, 0.05f);
}

// Inputs that make Debian's Box2D assert (NaN transforms, zero-size shapes, a small shape far
// from its body's origin) are refused or made safe.
TEST(PhysicsWorld, HostileInputsDoNotAbort) {
  test::LogCapture log;

  const float nan = std::numeric_limits<float>::quiet_NaN();
  W w;
  const W::BodyId tiny = body(w, Holder::Dynamic, {0, 0}, 1, 1);
  box(w, tiny, 1, false, {0, 0});
  circle(w, tiny, 2, 0);
  const W::BodyId far = body(w, Holder::Dynamic, {0, 0}, 2, 1);
  box(w, far, 3, false, {0.01f, 0.01f}, {10000, 10000});
  box(w, far, 4, false, {1, 1}, {-5000, 2000});
  // Changing fixed rotation or the body kind makes Box2D compute the mass data again, so the far,
  // tiny shape has to survive that more than once.
  w.setFixedRotation(far, true);
  w.setFixedRotation(far, false);
  w.setBodyKind(far, W::BodyKind::Kinematic);
  w.setBodyKind(far, W::BodyKind::Dynamic);

  w.setTransform(tiny, {nan, 0}, 0);
  // The position is finite here, but an infinite angle alone is enough to have the whole call
  // refused; hence two log entries.
  w.setTransform(tiny, {0, 0}, std::numeric_limits<float>::infinity());
  EXPECT_EQ(w.transform(tiny).position, (Vec2{0, 0}));
  EXPECT_EQ(log.count("physics: non-finite transform ignored"), 2) << log.all();
  w.setGravity({nan, nan});
  EXPECT_EQ(w.gravity(), (Vec2{0, -9.81f}));
  EXPECT_EQ(log.count("physics: non-finite gravity ignored"), 1) << log.all();
  EXPECT_FALSE(w.rayCast({nan, 0}, {1, 1}));
  EXPECT_TRUE(w.shapesAt({nan, nan}).empty());
  // A NaN or negative step must leave the world usable: the run that follows still has to make
  // both bodies fall.
  w.step(nan);
  w.step(-1);
  run(w, 60);
  EXPECT_LT(w.transform(tiny).position.y, -1);
  EXPECT_LT(w.transform(far).position.y, -1);
}

// A busy scene: falling boxes, triggers dragged along a path, a shape disabled, a body
// destroyed. Keys run against creation order so that sorting by creation would show.
Lines busyRun() {
  W w;
  const W::BodyId floor = body(w, Holder::None, {0, -0.5f}, 1000);
  box(w, floor, 999, false, {40, 1});
  std::vector<W::BodyId> movers;
  std::vector<W::ShapeId> shapes;
  for (int i = 0; i < 12; ++i) {
    // Since 101 is prime, the twelve keys are all different. They begin 0, 41, 82, 22, 63, 3,
    // which is neither ascending nor descending.
    const uint64_t key = (i * 7919) % 101;
    const Holder h = i % 3 == 0 ? Holder::None : i % 3 == 1 ? Holder::Kinematic : Holder::Dynamic;
    const W::BodyId b = body(w, h, {i * 1.5f - 9, 0.6f + (i % 2) * 2}, 500 + key, 1);
    shapes.push_back(box(w, b, key, i % 4 == 1));
    // The triggers are i = 1, 5 and 9, whose holders are kinematic, dynamic and none, so the
    // dragged set covers three kinds of holder.
    if (i % 4 == 1) movers.push_back(b);
  }
  Lines log;
  for (int s = 0; s < 240; ++s) {
    for (size_t m = 0; m < movers.size(); ++m)
      w.setTransform(movers[m], {std::sin(s * 0.05f + m) * 9, 0.6f + m * 0.4f}, s * 3.0f);
    if (s == 100) w.setShapeEnabled(shapes[3], false);
    // The loop above goes on calling setTransform with this id after the body is gone, so the run
    // also exercises stale ids.
    if (s == 150) w.destroyBody(movers[1]);
    if (s == 180) w.destroyBody(floor);
    // The step number in front of each line makes the comparison catch an event that comes in the
    // wrong step, not just in the wrong order.
    for (const Event& e : w.step(kDt)) log.push_back(std::to_string(s) + " " + str(e));
  }
  return log;
}

TEST(PhysicsWorld, SameCallsGiveTheSameEventsInOrder) {
  const Lines first = busyRun();
  EXPECT_EQ(busyRun(), first);

  // Two empty or one-sided logs would also be equal, so this makes sure that the scene produced
  // each of the five kinds.
  bool seen[5] = {};
  for (const std::string& line : first)
    for (int k = 0; k < 5; ++k)
      if (line.find(std::string(" ") + name(Event::Kind(k)) + " ") != std::string::npos) seen[k] = true;
  for (int k = 0; k < 5; ++k) EXPECT_TRUE(seen[k]) << "no " << name(Event::Kind(k)) << " in the run";
}

TEST(PhysicsWorld, EventsComeExitsFirstThenEntersThenStaysEachByKeys) {
  W w;
  // Keys against creation order: the mover overlaps 40 and 30 first, then 30 and 20; a later
  // trigger with a lower key sits on 80.
  const W::BodyId mover = body(w, Holder::Kinematic, {0, 0}, 1);
  box(w, mover, 50, true, {1.5f, 1});
  // The boxes sit at x = 0, 1, 2 and 3 with keys 40, 30, 20 and 10. The mover is 1.5 wide and
  // spans -0.75 to 0.75, so it touches 40 and 30; moved to 1.5 it spans 0.75 to 2.25 and touches
  // 30 and 20.
  for (int i = 0; i < 4; ++i) box(w, body(w, Holder::None, {i * 1.0f, 0}, 10 + i), 40 - i * 10, false);
  // The crate's bottom starts at -0.1, slightly inside the floor, so the contact begins in the
  // first step without a fall.
  const W::BodyId crate = body(w, Holder::Dynamic, {5, 0.4f}, 2, 1);
  box(w, crate, 60, false);
  box(w, body(w, Holder::None, {5, -0.5f}, 3), 70, false, {3, 1});
  box(w, body(w, Holder::None, {10, 0}, 4), 80, false);
  box(w, body(w, Holder::Kinematic, {10, 0}, 5), 45, true);

  EXPECT_EQ(strs(w.step(kDt)),
            (Lines{"enter 45/80 (5/4)", "enter 50/30 (1/11)", "enter 50/40 (1/10)", "begin 60/70 (2/3)"}));
  w.setTransform(mover, {1.5f, 0}, 0);
  w.setTransform(crate, {5, 5}, 0);
  // The kind of event outranks the keys: end 60/70 comes before enter 50/20, and stay 45/80 comes
  // after it, although sorting by keys alone would reverse both.
  EXPECT_EQ(strs(w.step(kDt)), (Lines{"exit 50/40 (1/10)", "end 60/70 (2/3)", "enter 50/20 (1/12)",
                                      "stay 45/80 (5/4)", "stay 50/30 (1/11)"}));
}

}  // namespace
}  // namespace bz
