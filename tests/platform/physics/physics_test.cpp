#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/backend/headless/headless_app.h"
#include "platform/physics/collider_2d.h"
#include "platform/physics/layers.h"
#include "platform/physics/physics_2d.h"
#include "platform/physics/rigidbody_2d.h"

namespace bg {
namespace {

using Lines = std::vector<std::string>;

// Writes each trigger contact it gets as "self<-other" to a shared log.
class ContactRecorder : public Component {
 public:
  explicit ContactRecorder(Lines& log) : log_(log) {}
  std::function<void(Collider2D& other)> onContact;

 protected:
  void OnTriggerEnter2D(Collider2D& other) override {
    log_.push_back(gameObject().name() + "<-" + other.gameObject().name());
    if (onContact) onContact(other);
  }

 private:
  Lines& log_;
};

// Moves its object by hand on each physics step, as a shot bubble in flight does, and marks
// the step in the log so a test can tell when contacts arrive.
class HandMover : public Component {
 public:
  HandMover(Lines& log, Vec2 velocity) : log_(log), velocity_(velocity) {}

 protected:
  void FixedUpdate() override {
    transform().localPosition += Vec3(velocity_ * world().time.deltaTime);
    log_.push_back("step");
  }

 private:
  Lines& log_;
  Vec2 velocity_;
};

class Physics2DTest : public ::testing::Test {
 protected:
  // One 0.02 s physics step per frame.
  Lines log;  // before the app: it outlives every component
  HeadlessApp app{0.02};
  World& world = app.world();
  Physics2D& physics = Physics2D::Of(world);

  GameObject& Circle(std::string name, Vec2 at, float radius = 0.5f,
                     const char* layer = "Bubble") {
    GameObject& o = world.CreateObject(std::move(name));
    o.layer = Layers::NameToLayer(layer);
    o.transform().localPosition = at;
    o.AddComponent<CircleCollider2D>().SetRadius(radius);
    return o;
  }
  GameObject& Box(std::string name, Vec2 at, Vec2 size, const char* layer = "Wall") {
    GameObject& o = world.CreateObject(std::move(name));
    o.layer = Layers::NameToLayer(layer);
    o.transform().localPosition = at;
    o.AddComponent<BoxCollider2D>().SetSize(size);
    return o;
  }
  // A bubble in flight: a dynamic body that gravity leaves alone.
  Rigidbody2D& Shot(GameObject& o) {
    auto& body = o.AddComponent<Rigidbody2D>();
    body.SetGravityScale(0);
    return body;
  }
  ContactRecorder& Record(GameObject& o) { return o.AddComponent<ContactRecorder>(log); }

  int Contacts() const {
    int n = 0;
    for (auto& line : log) n += line != "step";
    return n;
  }
};

// ---------------------------------------------------------------- contacts

TEST_F(Physics2DTest, MovingCircleMeetingAStaticOneGivesOneContactToEachSideAfterTheStep) {
  for (bool byHand : {true, false}) {
    SCOPED_TRACE(byHand ? "moved by hand" : "moved by velocity");
    log.clear();
    GameObject& grid = Circle("grid", {0, 2});  // no Rigidbody2D: a static body
    GameObject& shot = Circle("shot", {0, 0});
    // 0.09 units a step: apart (1.01) after step 11, overlapping (0.92) after step 12.
    if (byHand) {
      Shot(shot);
      shot.AddComponent<HandMover>(log, Vec2{0, 4.5f});
    } else {
      Shot(shot).SetVelocity({0, 4.5f});
      struct StepMarker : Component {
        explicit StepMarker(Lines& l) : log(l) {}
        Lines& log;
        void FixedUpdate() override { log.push_back("step"); }
      };
      shot.AddComponent<StepMarker>(log);
    }
    float shotYAtContact = 0;
    Record(grid);
    Record(shot).onContact = [&](Collider2D&) {
      shotYAtContact = shot.transform().position().y;
      EXPECT_TRUE(world.time.inFixedStep) << "contacts belong to the physics step";
    };

    app.Step(40);  // through the grid bubble and out again

    ASSERT_EQ(Contacts(), 2);
    Lines expected(12, "step");
    expected.push_back("grid<-shot");  // the older collider's side first
    expected.push_back("shot<-grid");
    expected.push_back("step");
    EXPECT_EQ(Lines(log.begin(), log.begin() + 15), expected);
    EXPECT_NEAR(shotYAtContact, 1.08f, 1e-4f);  // the position of the step that made it
    world.Destroy(grid);
    world.Destroy(shot);
    app.Step();
  }
}

// A pooled bubble leaves the physics world while inactive and is touched afresh when it comes
// back, even when it goes back to the pool and out again within one frame.
TEST_F(Physics2DTest, SwitchedOffObjectsGiveNoContactsAndComeBackFresh) {
  struct Case {
    const char* name;
    std::function<void(GameObject& target, GameObject& shot, bool on)> set;
  };
  const Case cases[] = {
      {"target deactivated", [](GameObject& t, GameObject&, bool on) { t.SetActive(on); }},
      {"kinematic target deactivated",
       [](GameObject& t, GameObject&, bool on) {
         if (!t.GetComponent<Rigidbody2D>()) {
           t.AddComponent<Rigidbody2D>().SetBodyType(RigidbodyType2D::Kinematic);
         }
         t.SetActive(on);
       }},
      {"target collider disabled",
       [](GameObject& t, GameObject&, bool on) { t.GetComponent<Collider2D>()->SetEnabled(on); }},
      {"shot deactivated", [](GameObject&, GameObject& s, bool on) { s.SetActive(on); }},
      {"shot body not simulated",
       [](GameObject&, GameObject& s, bool on) { s.GetComponent<Rigidbody2D>()->SetSimulated(on); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    GameObject& target = Circle("target", {0, 0.5f});
    GameObject& shot = Circle("shot", {0, 0});  // overlapping from the start
    Shot(shot);
    Record(target);
    Record(shot);
    // Long enough each time for the resting shot's body to fall asleep: waking it is ours.
    c.set(target, shot, false);
    app.Step(40);
    EXPECT_EQ(Contacts(), 0);

    c.set(target, shot, true);
    app.Step(40);
    EXPECT_EQ(Contacts(), 2);

    c.set(target, shot, false);  // returned to the pool and handed out again at once
    c.set(target, shot, true);
    app.Step(40);
    EXPECT_EQ(Contacts(), 4);

    world.Destroy(target);
    world.Destroy(shot);
    app.Step();
  }
}

// A bubble resting in the shooter still notices a collider that is moved onto it by hand
// (the field scrolling down onto it).
TEST_F(Physics2DTest, RestingBodyNoticesAColliderMovedOntoIt) {
  for (RigidbodyType2D type : {RigidbodyType2D::Static, RigidbodyType2D::Kinematic}) {
    SCOPED_TRACE(type == RigidbodyType2D::Static ? "static" : "kinematic");
    log.clear();
    GameObject& target = Circle("target", {5, 0});
    target.AddComponent<Rigidbody2D>().SetBodyType(type);
    GameObject& shot = Circle("shot", {0, 0});
    Shot(shot);
    Record(shot);
    app.Step(40);  // the shot's body falls asleep

    target.transform().localPosition = {0.5f, 0};
    app.Step();
    EXPECT_EQ(log, Lines{"shot<-target"});
    world.Destroy(target);
    world.Destroy(shot);
    app.Step();
  }
}

// The shot reaches two grid bubbles in the same step and a contact handler takes the shot out
// of play. Nothing more reaches the shot, not even its own later components, and nobody hears
// about it again.
TEST_F(Physics2DTest, ObjectTakenOutByAContactHandlerGetsNoMoreContacts) {
  struct Case {
    const char* name;
    std::function<void(World&, GameObject& shot)> takeOut;
    bool byShotItself;  // else by grid bubble a
    Lines expected;
  };
  auto destroy = [](World& w, GameObject& s) { w.Destroy(s); };
  auto deactivate = [](World&, GameObject& s) { s.SetActive(false); };
  auto disableCollider = [](World&, GameObject& s) {
    s.GetComponent<Collider2D>()->SetEnabled(false);
  };
  const Case cases[] = {
      {"nothing", nullptr, false,
       {"a<-shot", "shot<-a", "shot<-a", "b<-shot", "shot<-b", "shot<-b"}},
      {"destroyed", destroy, false, {"a<-shot"}},
      {"deactivated", deactivate, false, {"a<-shot"}},
      {"collider disabled", disableCollider, false, {"a<-shot"}},
      {"deactivated by its own first handler", deactivate, true, {"a<-shot", "shot<-a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    GameObject& a = Circle("a", {-0.5f, 2});
    GameObject& b = Circle("b", {0.5f, 2});
    GameObject& shot = Circle("shot", {0, 0});
    Shot(shot);
    shot.AddComponent<HandMover>(log, Vec2{0, 10});
    ObjRef shotRef(shot);
    auto takeOut = [&] {
      if (c.takeOut && shotRef) c.takeOut(world, *shotRef);
    };
    Collider2D* seenFromHandler = nullptr;
    Record(a).onContact = [&](Collider2D&) {
      if (!c.byShotItself) takeOut();
      // Handlers run after the step, so the physics world can be changed and queried here.
      seenFromHandler = physics.OverlapPoint({0.5f, 2});
    };
    Record(b);
    Record(shot).onContact = [&](Collider2D&) {
      if (c.byShotItself) takeOut();
    };
    Record(shot);  // a second component on the shot

    app.Step(30);

    Lines contacts;
    for (auto& line : log) {
      if (line != "step") contacts.push_back(line);
    }
    EXPECT_EQ(contacts, c.expected);
    EXPECT_EQ(seenFromHandler, b.GetComponent<Collider2D>());
    world.Destroy(a);
    world.Destroy(b);
    if (shotRef) world.Destroy(*shotRef);
    app.Step();
  }
  EXPECT_EQ(physics.activeBodyCount(), 0);
}

// ---------------------------------------------------------------- queries

TEST_F(Physics2DTest, RaycastReturnsTheNearestHitOnTheMaskWithItsLayer) {
  Box("left wall", {-3, 0}, {0.2f, 20});
  Box("right wall", {3, 0}, {0.2f, 20});
  Circle("ignored", {0, 1}, 0.5f, "Ignore Raycast");
  Circle("plain", {0, 2.5f}, 0.5f, "Default");
  Circle("near bubble", {0, 5});
  GameObject& disabled = Circle("disabled bubble", {0, 6.5f});
  disabled.GetComponent<Collider2D>()->SetEnabled(false);
  Circle("far bubble", {0, 8});
  Circle("distant bubble", {0.f, 600});
  const int aim = Layers::GetMask({"Wall", "Bubble"});
  const int bubbles = Layers::GetMask({"Bubble"});
  const float diagonal = 2.9f * std::sqrt(2.f);

  struct Case {
    const char* name;
    Vec2 origin, direction;
    float distance;
    int mask;
    const char* hit;  // nullptr: nothing
    Vec2 point, normal;
    float hitDistance;
    const char* layer;
  };
  const Case cases[] = {
      {"aim skips other layers", {0, 0}, {0, 1}, Physics2D::kInfinity, aim, "near bubble",
       {0, 4.5f}, {0, -1}, 4.5f, "Bubble"},
      {"default mask skips Ignore Raycast", {0, 0}, {0, 1}, Physics2D::kInfinity,
       Layers::kDefaultRaycastLayers, "plain", {0, 2}, {0, -1}, 2, "Default"},
      {"wall, direction not normalised", {0, 0}, {2, 2}, Physics2D::kInfinity, aim, "right wall",
       {2.9f, 2.9f}, {-1, 0}, diagonal, "Wall"},
      {"too short", {0, 0}, {0, 1}, 4.4f, aim, nullptr, {}, {}, 0, nullptr},
      {"origin inside a bubble: it is skipped", {0, 5}, {0, 1}, Physics2D::kInfinity, bubbles,
       "far bubble", {0, 7.5f}, {0, -1}, 2.5f, "Bubble"},
      {"long ray keeps its precision", {0, 9}, {0, 1}, Physics2D::kInfinity, bubbles,
       "distant bubble", {0, 599.5f}, {0, -1}, 590.5f, "Bubble"},
      {"nothing that way", {0, 0}, {0, -1}, Physics2D::kInfinity, aim, nullptr, {}, {}, 0, nullptr},
      {"zero direction", {0, 0}, {0, 0}, Physics2D::kInfinity, aim, nullptr, {}, {}, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RaycastHit2D hit = physics.Raycast(c.origin, c.direction, c.distance, c.mask);
    if (!c.hit) {
      EXPECT_FALSE(hit);
      EXPECT_EQ(hit.collider, nullptr);
      continue;
    }
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.gameObject()->name(), c.hit);
    EXPECT_NEAR(hit.point.x, c.point.x, 1e-3f);
    EXPECT_NEAR(hit.point.y, c.point.y, 1e-3f);
    EXPECT_NEAR(hit.normal.x, c.normal.x, 1e-4f);
    EXPECT_NEAR(hit.normal.y, c.normal.y, 1e-4f);
    EXPECT_NEAR(hit.distance, c.hitDistance, 1e-3f);
    EXPECT_EQ(Layers::LayerToName(hit.layer), c.layer);
  }
}

TEST_F(Physics2DTest, PointAndCircleQueriesRespectLayersAndActivity) {
  GameObject& older = Circle("older", {0, 0});
  Circle("newer", {0.5f, 0});
  GameObject& wall = Box("wall", {3, 0}, {1, 4});
  const int bubbles = Layers::GetMask({"Bubble"});

  auto name = [](Collider2D* c) { return c ? c->gameObject().name() : std::string("none"); };
  EXPECT_EQ(name(physics.OverlapPoint({0.25f, 0})), "older");  // both contain it
  EXPECT_EQ(name(physics.OverlapPoint({0.9f, 0})), "newer");
  EXPECT_EQ(name(physics.OverlapPoint({3.4f, 1.9f})), "wall");
  EXPECT_EQ(name(physics.OverlapPoint({3.4f, 1.9f}, bubbles)), "none");
  EXPECT_EQ(name(physics.OverlapPoint({1.5f, 0})), "none");
  EXPECT_EQ(name(physics.OverlapCircle({2.2f, 0}, 0.25f)), "none");
  EXPECT_EQ(name(physics.OverlapCircle({2.2f, 0}, 0.35f)), "wall");
  EXPECT_EQ(name(physics.OverlapCircle({2.2f, 0}, 0.35f, bubbles)), "none");

  older.SetActive(false);
  EXPECT_EQ(name(physics.OverlapPoint({0.25f, 0})), "newer");
  wall.SetActive(false);
  EXPECT_EQ(name(physics.OverlapPoint({3.4f, 1.9f})), "none");
  older.SetActive(true);
  EXPECT_EQ(name(physics.OverlapPoint({-0.4f, 0})), "older");
}

// Queries and bodies follow what game code does to transforms between steps: moves, parents
// and scale (a bubble scaled up by an effect grows its collider too).
TEST_F(Physics2DTest, CollidersFollowTheirTransformsMovesAndScale) {
  GameObject& grid = world.CreateObject("grid");
  GameObject& bubble = Circle("bubble", {1, 0});
  bubble.transform().SetParent(&grid.transform());
  auto found = [&](Vec2 p) { return physics.OverlapPoint(p) != nullptr; };

  EXPECT_TRUE(found({1.4f, 0}));
  grid.transform().localPosition = {0, 10};  // the level scrolls
  EXPECT_FALSE(found({1.4f, 0}));
  EXPECT_TRUE(found({1.4f, 10}));

  grid.transform().localScale = {2, 2, 1};  // bubble now at (2, 10), radius 1
  EXPECT_TRUE(found({2.9f, 10}));
  EXPECT_TRUE(bubble.GetComponent<Collider2D>()->bounds() == (Rect{1, 9, 2, 2}));
  grid.transform().localScale = {1, 1, 1};
  EXPECT_FALSE(found({1.6f, 10}));

  bubble.GetComponent<CircleCollider2D>()->SetRadius(0.7f);
  EXPECT_TRUE(found({1.6f, 10}));

  // Deeper: the grid under a root that scrolls, with a second bubble beside the first; then
  // only that one moves, and then only the root turns.
  GameObject& root = world.CreateObject("root");
  grid.transform().SetParent(&root.transform());
  GameObject& other = Circle("other", {-3, 10});
  other.transform().SetParent(&grid.transform());
  root.transform().localPosition = {0, 5};
  EXPECT_TRUE(found({1.6f, 15}));
  EXPECT_TRUE(found({-3.4f, 15}));
  other.transform().localPosition.x += 1;
  EXPECT_FALSE(found({-3.4f, 15}));
  EXPECT_TRUE(found({-2.4f, 15}));
  EXPECT_TRUE(found({1.6f, 15})) << "its neighbour stays";
  root.transform().localRotation = 180;  // about the root at (0, 5): (1, 15) turns to (-1, -5)
  EXPECT_TRUE(found({-1.6f, -5}));
  EXPECT_TRUE(found({2.4f, -5}));
  EXPECT_FALSE(found({1.6f, 15}));
}

// ---------------------------------------------------------------- bodies

TEST_F(Physics2DTest, GravityPullsDynamicBodiesDownOverASecond) {
  struct Case {
    const char* name;
    RigidbodyType2D type;
    float gravityScale;
    Vec2 gravity;
    float expectedVy;
  };
  const Case cases[] = {
      {"dynamic", RigidbodyType2D::Dynamic, 1, {0, -9.81f}, -9.81f},
      {"dynamic, double gravity scale", RigidbodyType2D::Dynamic, 2, {0, -9.81f}, -19.62f},
      {"dynamic, weaker world gravity", RigidbodyType2D::Dynamic, 1, {0, -2}, -2},
      {"gravity scale 0 (a shot bubble)", RigidbodyType2D::Dynamic, 0, {0, -9.81f}, 0},
      {"kinematic", RigidbodyType2D::Kinematic, 1, {0, -9.81f}, 0},
      {"static", RigidbodyType2D::Static, 1, {0, -9.81f}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    physics.SetGravity(c.gravity);
    GameObject& o = Circle("ball", {0, 10});
    auto& body = o.AddComponent<Rigidbody2D>();
    body.SetBodyType(c.type);
    body.SetGravityScale(c.gravityScale);

    app.Step(50);  // one second of 0.02 s steps

    // Semi-implicit Euler: the speed grows first, then moves the body.
    float drop = -c.expectedVy * 0.02f * 0.02f * (50 * 51 / 2);
    EXPECT_NEAR(o.transform().position().y, 10 - drop, 1e-3f);
    EXPECT_NEAR(body.velocity().y, c.expectedVy, 1e-3f);
    EXPECT_EQ(o.transform().position().x, 0);
    world.Destroy(o);
    app.Step();
  }
}

// A falling bubble returned to its pool comes back at rest where it is placed, and the
// velocity set when it is handed out (Falling sets one) is the one it moves with.
TEST_F(Physics2DTest, ReactivatedBodyComesBackAtRestOrWithTheVelocityGivenToIt) {
  GameObject& o = Circle("bubble", {0, 0});
  auto& body = o.AddComponent<Rigidbody2D>();
  app.Step(25);
  ASSERT_LT(body.velocity().y, -4);

  o.SetActive(false);
  o.transform().localPosition = {5, 5};
  EXPECT_EQ(body.velocity(), (Vec2{0, 0}));
  o.SetActive(true);
  body.SetGravityScale(0);
  app.Step();
  EXPECT_EQ(o.transform().position(), (Vec3{5, 5, 0}));

  o.SetActive(false);
  o.SetActive(true);
  body.SetVelocity({1, 2});
  app.Step(5);
  EXPECT_NEAR(o.transform().position().x, 5.1f, 1e-4f);
  EXPECT_NEAR(o.transform().position().y, 5.2f, 1e-4f);
  EXPECT_EQ(body.velocity(), (Vec2{1, 2}));
}

TEST(LayersTest, NamesNumbersAndMasks) {
  for (const char* name : {"Default", "Ignore Raycast", "UI", "Wall", "Bubble"}) {
    int layer = Layers::NameToLayer(name);
    ASSERT_GE(layer, 0) << name;
    EXPECT_EQ(Layers::LayerToName(layer), name);
  }
  EXPECT_EQ(Layers::NameToLayer("Default"), 0);
  EXPECT_EQ(Layers::NameToLayer("Walls"), -1);
  EXPECT_EQ(Layers::NameToLayer(""), -1);
  EXPECT_EQ(Layers::LayerToName(31), "");
  EXPECT_EQ(Layers::LayerToName(-1), "");
  EXPECT_EQ(Layers::LayerToName(32), "");
  int wall = Layers::NameToLayer("Wall"), bubble = Layers::NameToLayer("Bubble");
  EXPECT_EQ(Layers::GetMask({"Wall", "Bubble"}), (1 << wall) | (1 << bubble));
  EXPECT_EQ(Layers::GetMask({"Wall", "Wal"}), 1 << wall);  // the typo is logged, not fatal
  EXPECT_EQ(Layers::GetMask({}), 0);
}

}  // namespace
}  // namespace bg
