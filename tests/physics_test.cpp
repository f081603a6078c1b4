// 2D physics components: trigger events to both sides by body kind, pairs ended by every way
// of leaving, handlers that destroy things mid-delivery, press picking, queries, simulation.
#include "platform/physics.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/registry.h"

namespace bz {

using Lines = std::vector<std::string>;
// One log for all recorders, so the order of lines is the order of delivery across objects.
// World2D empties it at the start and frame() after each frame.
static Lines g_physicsLog;

// Logs "<object>[#tag] <hook> <other object>" for every physics and press hook it gets.
class PhysicsRecorder : public Behaviour {
  BZ_BEHAVIOUR(PhysicsRecorder, Behaviour)
 public:
  // Tells two recorders on the same object apart in the log.
  std::string tag;
  // Runs after the hook has been logged, and only for hooks that bring another collider; presses
  // and releases never reach it.
  std::function<void(PhysicsRecorder&, const std::string& hook, Collider2D& other)> react;
  std::function<void(PhysicsRecorder&)> each;

  void onPressed() override { note("pressed"); }
  void onReleased() override { note("released"); }
  void onTriggerEnter(Collider2D& o) override { note("enter", &o); }
  void onTriggerStay(Collider2D& o) override { note("stay", &o); }
  void onTriggerExit(Collider2D& o) override { note("exit", &o); }
  void onContactBegin(Collider2D& o) override { note("begin", &o); }
  void onContactEnd(Collider2D& o) override { note("end", &o); }

 protected:
  void update() override {
    if (each) each(*this);
  }

 private:
  // The line is written before react runs, because react may destroy either object and both names
  // are read here. A reaction can thus never hide the delivery that caused it.
  void note(const std::string& hook, Collider2D* other = nullptr) {
    g_physicsLog.push_back(obj().name() + tag + " " + hook + (other ? " " + other->obj().name() : ""));
    if (react && other) react(*this, hook, *other);
  }
};

BZ_REGISTER(PhysicsRecorder) {}

namespace {

// None means no Rigidbody2D at all, which differs from Static: a static rigid body lets a piece
// raise trigger events, a bare collider on both sides does not.
enum class Holder { None, Static, Kinematic, Dynamic };

struct World2D {
  Engine engine;
  World2D() {
    g_physicsLog.clear();
    GameObject* cam = engine.createObject("Main Camera");
    cam->setTag("MainCamera");
    cam->setPosition({0, 0, -10});
    cam->add<Camera>();  // 100 pixels per unit on 1920x1080
  }
  // The draw order is static and one press case installs its own, so it is reset here before it
  // can decide the picks of the next world.
  ~World2D() { Physics::setDrawOrder(nullptr); }

  // Gravity is 0 unless asked for, so a dynamic body stays where a test puts it.
  static void hold(GameObject* o, Holder h, float gravity = 0) {
    if (h == Holder::None) return;
    auto* rb = o->add<Rigidbody2D>();
    rb->bodyType = h == Holder::Static      ? BodyType2D::Static
                   : h == Holder::Kinematic ? BodyType2D::Kinematic
                                            : BodyType2D::Dynamic;
    rb->gravityScale = gravity;
  }
  GameObject* box(const std::string& name, Vec3 at, Vec2 size, bool trigger = false, Holder h = Holder::None,
                  bool record = true) {
    GameObject* o = engine.createObject(name);
    o->setPosition(at);
    auto* c = o->add<BoxCollider2D>();
    c->size = size;
    c->isTrigger = trigger;
    hold(o, h);
    if (record) o->add<PhysicsRecorder>();
    return o;
  }
  // A 2x2 trigger area at the origin, no rigid body, and a 1x1 piece far to its left.
  std::pair<GameObject*, GameObject*> targetAndPiece(Holder piece) {
    GameObject* t = box("Target", {0, 0, 0}, {2, 2}, true);
    GameObject* p = box("Piece", {-5, 0, 0}, {1, 1}, false, piece);
    return {t, p};
  }
  // Runs one frame and hands over what it logged, leaving the log empty, so each call reports its
  // own frame only. With stays false the repeated "stay" lines are left out.
  Lines frame(bool stays = true) {
    engine.frame();
    Lines out;
    for (const std::string& l : g_physicsLog)
      if (stays || l.find(" stay ") == std::string::npos) out.push_back(l);
    g_physicsLog.clear();
    return out;
  }
  Vec2 screen(Vec2 world) { return Camera::main()->worldToScreen(world); }
};

}  // namespace

// --- trigger events -------------------------------------------------------------------------

TEST(PhysicsTriggers, ReachBothSidesWhenThePieceHasARigidBodyOfAnyKind) {
  struct Case {
    const char* name;
    Holder piece;
    bool events;
  };
  const Case cases[] = {
      {"dragged kinematic piece", Holder::Kinematic, true},
      {"dynamic piece with gravity 0", Holder::Dynamic, true},
      {"static rigid body", Holder::Static, true},
      {"piece without a rigid body", Holder::None, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World2D w;
    auto [target, piece] = w.targetAndPiece(c.piece);
    target->add<PhysicsRecorder>()->setEnabled(false);  // a disabled behaviour hears nothing
    EXPECT_EQ(w.frame(), Lines{});
    piece->setPosition({0.5f, 0, 0});
    // Two separate frames: declarators in one declaration are evaluated from left to right, so
    // enter is the frame of arrival and stay the one after. At x = 0.5 the piece spans 0 to 1,
    // inside the target's -1 to 1.
    const Lines enter = w.frame(), stay = w.frame();
    piece->setPosition({5, 0, 0});
    const Lines exit = w.frame();
    if (!c.events) {
      EXPECT_EQ(enter, Lines{});
      EXPECT_EQ(stay, Lines{});
      EXPECT_EQ(exit, Lines{});
      continue;
    }
    // The trigger's side first, each side given the other's collider.
    EXPECT_EQ(enter, (Lines{"Target enter Piece", "Piece enter Target"}));
    EXPECT_EQ(stay, (Lines{"Target stay Piece", "Piece stay Target"}));
    EXPECT_EQ(exit, (Lines{"Target exit Piece", "Piece exit Target"}));
    EXPECT_EQ(piece->position(), (Vec3{5, 0, 0}))
        << "a piece the simulation does not move stays where code put it";
  }
}

TEST(PhysicsTriggers, EveryWayOfLeavingEndsThePairOnce) {
  struct Case {
    const char* name;
    std::function<void(World2D&, GameObject* target, GameObject* piece)> act;  // between two frames
    Lines want;                                                                // the next frame
  };
  const std::vector<Case> cases = {
      {"collider disabled: both sides told",
       [](World2D&, GameObject*, GameObject* p) { p->get<BoxCollider2D>()->setEnabled(false); },
       {"Target exit Piece", "Piece exit Target"}},
      {"object deactivated: only the target is told",
       [](World2D&, GameObject*, GameObject* p) { p->setActive(false); },
       {"Target exit Piece"}},
      {"destroyed by its own update: only the target",
       [](World2D&, GameObject*, GameObject* p) {
         // Unlike the other cases this acts inside the next frame, from the piece's own update.
         // The target must still hear the exit in that same frame.
         p->get<PhysicsRecorder>()->each = [](PhysicsRecorder& r) { r.obj().destroy(); };
       },
       {"Target exit Piece"}},
      {"target made solid: no trigger left",
       [](World2D&, GameObject* t, GameObject*) { t->get<BoxCollider2D>()->isTrigger = false; },
       {"Target exit Piece", "Piece exit Target"}},
      {"rigid body removed: two implicit bodies raise nothing",
       [](World2D& w, GameObject*, GameObject* p) { w.engine.destroy(p->get<Rigidbody2D>()); },
       {"Target exit Piece", "Piece exit Target"}},
      {"disabled and enabled again between two steps: nothing ended",
       [](World2D&, GameObject*, GameObject* p) {
         // Pairs are judged at the step, not at the call, so an interruption that is over by then
         // gives a plain "stay" and no exit and enter.
         p->get<BoxCollider2D>()->setEnabled(false);
         p->get<BoxCollider2D>()->setEnabled(true);
       },
       {"Target stay Piece", "Piece stay Target"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World2D w;
    auto [target, piece] = w.targetAndPiece(Holder::Kinematic);
    piece->setPosition({0, 0, 0});
    EXPECT_EQ(w.frame(), (Lines{"Target enter Piece", "Piece enter Target"}));
    c.act(w, target, piece);
    EXPECT_EQ(w.frame(), c.want);
    // The stays are filtered out because in the last case the piece is still inside and goes on
    // reporting them.
    const Lines after = w.frame(false);
    EXPECT_EQ(after, Lines{}) << "ended once";
  }
}

TEST(PhysicsTriggers, HandlersThatDestroyMidDelivery) {
  struct Case {
    const char* name;
    std::function<void(GameObject* target, GameObject* piece)> arm;
    Lines want;  // the frame the piece arrives
  };
  const std::vector<Case> cases = {
      {"the target destroys the piece: the piece hears nothing, the target hears it leave",
       [](GameObject* t, GameObject*) {
         // The destroyed piece must not get its own "enter", and the exit follows in the same
         // frame, to the target alone.
         t->get<PhysicsRecorder>()->react = [](PhysicsRecorder&, const std::string& hook, Collider2D& other) {
           if (hook == "enter") other.obj().destroy();
         };
       },
       {"Target enter Piece", "Target exit Piece"}},
      {"the piece's first behaviour destroys its object: its second one is skipped",
       [](GameObject*, GameObject* p) {
         p->get<PhysicsRecorder>()->react = [](PhysicsRecorder& self, const std::string& hook, Collider2D&) {
           if (hook == "enter") self.obj().destroy();
         };
         // If delivery did not check again after each behaviour, this one would add "Piece#2 enter
         // Target" from an object already destroyed.
         p->add<PhysicsRecorder>()->tag = "#2";
       },
       {"Target enter Piece", "Piece enter Target", "Target exit Piece"}},
      {"the target destroys itself: the piece is still told it arrived, then that it left",
       [](GameObject* t, GameObject*) {
         // The piece still logs "enter Target" and "exit Target" after the target has destroyed
         // itself, so the other side's collider and its object's name have to stay readable until
         // both deliveries are done.
         t->get<PhysicsRecorder>()->react = [](PhysicsRecorder& self, const std::string& hook, Collider2D&) {
           if (hook == "enter") self.obj().destroy();
         };
       },
       {"Target enter Piece", "Piece enter Target", "Piece exit Target"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World2D w;
    auto [target, piece] = w.targetAndPiece(Holder::Kinematic);
    c.arm(target, piece);
    // The raw pointers may dangle after the next frame. An ObjRef turns false once its object is
    // gone, so only the survivor is touched below.
    const ObjRef t(target), p(piece);
    piece->setPosition({0, 0, 0});
    EXPECT_EQ(w.frame(), c.want);
    EXPECT_EQ(w.frame(), Lines{});
    EXPECT_TRUE(!t || !p) << "one of them is gone";
    // Moving the survivor about where the pair used to overlap would bring out a pair that had
    // been left behind.
    if (t) t->setPosition({0.1f, 0, 0});
    if (p) p->setPosition({0.1f, 0, 0});
    EXPECT_EQ(w.frame(), Lines{});
  }
}

TEST(PhysicsTriggers, APieceThatGrowsOrChangesItsBodyStaysInside) {
  World2D w;
  auto [target, piece] = w.targetAndPiece(Holder::Kinematic);
  piece->setPosition({0, 0, 0});
  EXPECT_EQ(w.frame(false), (Lines{"Target enter Piece", "Piece enter Target"}));
  // Each change could make the physics side rebuild a shape or a body. The pair has to live
  // through that: an exit followed by a new enter would look to game code as if the piece had been
  // taken out and put back.
  for (int i = 1; i <= 10; ++i) {
    piece->setLocalScale({1 + 0.05f * i, 1 + 0.05f * i, 1});
    if (i == 5) piece->get<BoxCollider2D>()->size = {0.8f, 0.8f};
    // The body keeps the gravity scale of 0 it was given at creation, so it does not fall out of
    // the target once it turns dynamic.
    if (i == 7) piece->get<Rigidbody2D>()->bodyType = BodyType2D::Dynamic;
    if (i == 8) {  // another rigid body in its place: the body is made again
      w.engine.destroy(piece->get<Rigidbody2D>());
      World2D::hold(piece, Holder::Kinematic);
    }
    EXPECT_EQ(w.frame(), (Lines{"Target stay Piece", "Piece stay Target"})) << "step " << i;
  }
}

// --- press and release ----------------------------------------------------------------------

TEST(PhysicsPress, PicksTheTopmostColliderUnderThePointer) {
  struct Case {
    const char* name;
    float backZ, frontZ;
    bool frontFirst;  // created before Back
    std::function<void(GameObject* back, GameObject* front)> tweak;
    const char* want;
  };
  const std::vector<Case> cases = {
      {"nearer the camera", 0, -1, false, nullptr, "Front"},
      {"nearer the camera, though created first", -1, 0, false, nullptr, "Back"},
      {"same depth: created last", 0, 0, false, nullptr, "Front"},
      {"same depth: created last (other order)", 0, 0, true, nullptr, "Back"},
      {"the renderer's draw order comes first", 0, -1, false,
       [](GameObject*, GameObject*) {
         // Back's 10 against Front's 0 outweighs Front being nearer by one unit of depth.
         Physics::setDrawOrder([](const GameObject& o) { return o.name() == "Back" ? 10.0 : 0.0; });
       },
       "Back"},
      {"a trigger counts", 0, -1, false,
       [](GameObject*, GameObject* f) { f->get<BoxCollider2D>()->isTrigger = true; }, "Front"},
      {"a disabled collider does not", 0, -1, false,
       [](GameObject*, GameObject* f) { f->get<BoxCollider2D>()->setEnabled(false); }, "Back"},
      {"nor one on an inactive object", 0, -1, false, [](GameObject*, GameObject* f) { f->setActive(false); },
       "Back"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World2D w;
    GameObject *back = nullptr, *front = nullptr;
    // Creation order breaks ties in depth, so it is part of the case and not mere setup. Back
    // spans -1 to 1 and Front -0.5 to 1.5, which puts the press at 0.25 on both.
    if (c.frontFirst) front = w.box("Front", {0.5f, 0, c.frontZ}, {2, 2});
    back = w.box("Back", {0, 0, c.backZ}, {2, 2});
    if (!c.frontFirst) front = w.box("Front", {0.5f, 0, c.frontZ}, {2, 2});
    if (c.tweak) c.tweak(back, front);
    Input& in = w.engine.service<Input>();
    in.feedPointer({RawPointer::Down, w.screen({0.25f, 0})});
    EXPECT_EQ(w.frame(), Lines{std::string(c.want) + " pressed"});
    EXPECT_EQ(Physics::get().pressedObject()->name(), c.want);
    // Released far away from it: still its release.
    in.feedPointer({RawPointer::Move, w.screen({6, 4})});
    in.feedPointer({RawPointer::Up, w.screen({6, 4})});
    EXPECT_EQ(w.frame(), Lines{std::string(c.want) + " released"});
    EXPECT_EQ(Physics::get().pressedObject(), nullptr);
  }
}

TEST(PhysicsPress, FingerZeroPressesAndAPressOnNothingReleasesNothing) {
  World2D w;
  GameObject* button = w.box("Button", {-3, 2, 0}, {2, 1});
  Input& in = w.engine.service<Input>();
  // The first point is the button's centre, the second lies over nothing.
  const Vec2 on = w.screen({-3, 2}), off = w.screen({4, -3});
  in.feed({1, RawTouch::Down, on});
  EXPECT_EQ(w.frame(), Lines{}) << "only finger 0 drives the pointer";
  in.feed({1, RawTouch::Up, on});
  in.feed({0, RawTouch::Down, on});
  EXPECT_EQ(w.frame(), Lines{"Button pressed"});
  EXPECT_EQ(w.frame(), Lines{}) << "once per press";
  in.feed({0, RawTouch::Move, off});
  in.feed({0, RawTouch::Up, off});
  EXPECT_EQ(w.frame(), Lines{"Button released"});
  in.feed({0, RawTouch::Down, off});
  in.feed({0, RawTouch::Move, on});
  in.feed({0, RawTouch::Up, on});
  EXPECT_EQ(w.frame(), Lines{});
  EXPECT_EQ(w.frame(), Lines{}) << "sliding onto a button and lifting there is no release of it";
  // A button deactivated while held gets no release.
  in.feed({0, RawTouch::Down, on});
  // Drains the "pressed" line, so the last check sees only what the lift brings.
  w.frame();
  button->setActive(false);
  in.feed({0, RawTouch::Up, on});
  EXPECT_EQ(w.frame(), Lines{});
}

// --- queries --------------------------------------------------------------------------------

TEST(PhysicsQueries, SeeWhatCodeDidAtOnce) {
  World2D w;
  Physics& ph = Physics::get();
  GameObject* a = w.box("A", {0, 0, 0}, {1, 1}, false, Holder::None, false);
  auto* ca = a->get<BoxCollider2D>();
  EXPECT_EQ(ph.overlapPoint({0, 0}), ca);
  a->setPosition({3, 0, 0});
  EXPECT_EQ(ph.overlapPoint({3.4f, 0.4f}), ca) << "moved by code, no frame in between";
  EXPECT_EQ(ph.overlapPoint({0, 0}), nullptr);

  // Sizes follow the lossy scale; rotation turns the box.
  GameObject* parent = w.engine.createObject("Parent");
  parent->setLocalScale({2, 2, 1});
  GameObject* child = w.engine.createObject("Child", parent);
  child->setLocalPosition({1, 0, 0});  // world centre (2, 0), world size 2x2
  auto* cc = child->add<BoxCollider2D>();
  // Child spans 1 to 3 and A spans 2.5 to 3.5, so 2.9 lies in both. At equal depth Child wins,
  // being created last; 3.1 is in A alone.
  EXPECT_EQ(ph.overlapPoint({2.9f, 0}), cc);
  EXPECT_EQ(ph.overlapPoint({3.1f, 0}), a->get<BoxCollider2D>()) << "A at 3, 0";
  // Child now spans 0.5 to 1.5, which leaves 2.4 in the gap before A. The change is made on the
  // parent only, so the query has to notice it through the hierarchy.
  parent->setLocalScale({1, 1, 1});  // now centre (1, 0), size 1x1
  EXPECT_EQ(ph.overlapPoint({2.4f, 0}), nullptr);
  EXPECT_EQ(ph.overlapPoint({1.4f, 0}), cc);

  GameObject* bar = w.box("Bar", {-5, 0, 0}, {4, 0.5f}, false, Holder::None, false);
  // Turned, the 4 x 0.5 bar reaches from y = -2 to 2, so 1.8 is inside. Lying flat it would have
  // covered x = -3.2, which must now be empty. The bounds start at the lower left corner, -5 -
  // 0.25 = -5.25.
  bar->setRotation(90);
  EXPECT_EQ(ph.overlapPoint({-5, 1.8f}), bar->get<BoxCollider2D>());
  EXPECT_EQ(ph.overlapPoint({-3.2f, 0}), nullptr);
  const Rect b = bar->get<BoxCollider2D>()->bounds();
  EXPECT_NEAR(b.x, -5.25f, 1e-4);
  EXPECT_NEAR(b.y, -2, 1e-4);
  EXPECT_NEAR(b.w, 0.5f, 1e-4);
  EXPECT_NEAR(b.h, 4, 1e-4);

  GameObject* ball = w.engine.createObject("Ball");
  ball->setPosition({0, 4, 0});
  ball->setLocalScale({3, 1, 1});
  // The radius becomes 0.5 x 3 = 1.5 in every direction, so the top is at 4 + 1.5 = 5.5, between
  // the two points tried.
  ball->add<CircleCollider2D>();  // radius 0.5, scaled by the larger axis
  EXPECT_EQ(ph.overlapPoint({0, 5.4f}), ball->get<CircleCollider2D>());
  EXPECT_EQ(ph.overlapPoint({0, 5.6f}), nullptr);
}

TEST(PhysicsQueries, PointAndRayCasts) {
  World2D w;
  Physics& ph = Physics::get();
  GameObject* back = w.box("Back", {0, 0, 0}, {2, 2}, false, Holder::None, false);
  // A trigger, to show that the queries find triggers as well as solid colliders.
  GameObject* front = w.box("Front", {0.5f, 0, -1}, {2, 2}, true, Holder::None, false);
  GameObject* far = w.box("Far", {5, 0, 0}, {1, 1}, false, Holder::None, false);
  auto* cb = back->get<BoxCollider2D>();
  auto* cf = front->get<BoxCollider2D>();

  EXPECT_EQ(ph.overlapPointAll({0.25f, 0}), (std::vector<Collider2D*>{cf, cb}));
  // A ray of zero length is the point query: the topmost, not the first created.
  for (auto [dir, dist] : {std::pair{Vec2{0, 0}, 10.0f}, std::pair{Vec2{1, 0}, 0.0f}}) {
    // Length zero comes about in two ways, by a zero direction with any distance and by a real
    // direction with distance 0, and both have to act as the point query.
    auto hit = ph.raycast({0.25f, 0}, dir, dist);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, cf);
    EXPECT_EQ(hit->distance, 0);
  }
  EXPECT_FALSE(ph.raycast({8, 8}, {0, 0}));

  // The direction is not of unit length, yet the distance comes back in world units: 9 from x =
  // -10 to Back's left edge at -1.
  auto hit = ph.raycast({-10, 0}, {2, 0});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, cb);
  EXPECT_NEAR(hit->distance, 9, 1e-3);
  EXPECT_NEAR(hit->point.x, -1, 1e-3);
  // From inside Back and Front: they are not hit, the next one is.
  hit = ph.raycast({0, 0}, {1, 0});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, far->get<BoxCollider2D>());
  // Far is 1 wide and centred at 5, so its near edge is at 4.5.
  EXPECT_NEAR(hit->distance, 4.5f, 1e-3);
  EXPECT_FALSE(ph.raycast({0, 5}, {1, 0}, 20));
}

// --- simulation -----------------------------------------------------------------------------

TEST(PhysicsSimulation, DynamicBodiesFallLandAndAreReadBack) {
  World2D w;
  // No rigid body, so it does not move. Its top is at -3 + 0.5 = -2.5, and a ball of radius 0.5
  // comes to rest with its centre at -2.
  w.box("Ground", {0, -3, 0}, {20, 1});
  GameObject* ball = w.engine.createObject("Ball");
  ball->add<CircleCollider2D>();
  World2D::hold(ball, Holder::Dynamic, 1);
  ball->add<PhysicsRecorder>();
  auto* rb = ball->get<Rigidbody2D>();
  Lines all;
  float lowest = 0, fastest = 0;
  for (int i = 0; i < 120; ++i) {
    for (const std::string& l : w.frame()) all.push_back(l);
    // Followed in every frame, because the resting place alone would not show a ball that sank in
    // and was pushed out again.
    lowest = std::min(lowest, ball->position().y);
    fastest = std::min(fastest, rb->velocity.y);
  }
  EXPECT_LT(fastest, -3) << "falling about 1 s";
  EXPECT_NEAR(ball->position().y, -2, 0.05f) << "resting on the ground";
  EXPECT_GT(lowest, -2.05f) << "never sinking into it on the way";
  // Neither collider is a trigger, so only contact hooks arrive. One pair of lines for the whole 2
  // s means the contact begins once and holds; a bounce would add an end and another begin.
  EXPECT_EQ(all, (Lines{"Ground begin Ball", "Ball begin Ground"}));
  ball->setPosition({0, 3, 0});  // lifted by code
  EXPECT_EQ(w.frame(), (Lines{"Ground end Ball", "Ball end Ground"}));

  // Floating, pushed by a velocity that code set: the simulation moves it.
  rb->gravityScale = 0;
  // Replaces the whole velocity, including any fall picked up since the lift, so y stays at 3. In
  // 30 frames of 1/60 s the ball covers 2 x 0.5 = 1 unit.
  rb->velocity = {2, 0};
  for (int i = 0; i < 30; ++i) w.frame();
  EXPECT_NEAR(ball->position().x, 1, 0.02f);
  EXPECT_NEAR(ball->position().y, 3, 0.02f);
  // Deactivated, it stops and stays put.
  ball->setActive(false);
  for (int i = 0; i < 30; ++i) w.frame();
  ball->setActive(true);
  EXPECT_NEAR(ball->position().x, 1, 0.02f);
  w.frame();
  // One frame adds 2 / 60, about 0.033, which is more than the tolerance of 0.02, so a ball that
  // had lost its velocity would fail here.
  EXPECT_NEAR(ball->position().x, 1 + 2.0f / 60, 0.02f) << "its velocity back once active";
}

}  // namespace bz
