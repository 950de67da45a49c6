// Bubbles in flight, on contact and falling.

#include <gtest/gtest.h>

#include <vector>

#include "level/bubble.h"
#include "level/bubble_factory.h"
#include "level/bubble_pool.h"
#include "level/bubble_templates.h"
#include "level/covers.h"
#include "level/game_logic_interface.h"
#include "level/level_info.h"
#include "platform/backend/headless/headless_app.h"
#include "platform/physics/rigidbody_2d.h"
#include "platform/render/animation.h"
#include "platform/render/camera.h"
#include "platform/render/render_system.h"

namespace bg {
namespace {

// Takes the place of the play logic and keeps each (shot, touched) pair in order of arrival, so a
// test can check both which bubbles met and how often. The pointers are borrowed: a bubble given
// back to its pool can come out again at the same address. Level data is dropped, as no level is
// built here.
struct RecordingLogic : IGameLogic {
  std::vector<std::pair<Bubble*, Bubble*>> stops;
  void HandleMatches(Bubble* shot, Bubble* touched) override { stops.emplace_back(shot, touched); }
  void SetGameInfo(std::shared_ptr<Level>, std::shared_ptr<LevelInfo>, float, float, float, float,
                   std::shared_ptr<TilePositions>, std::shared_ptr<LeafList>) override {}
};

class BubbleScene : public testing::Test {
 protected:
  // The factory gets its pool and its play logic here, before a test asks it for a bubble, so the
  // stops of a shot end in `logic_`.
  void SetUp() override {
    World& w = app_.world();
    w.GetSubsystem<RenderSystem>().SetScreenSize(540, 960);
    camera_ = &w.CreateObject("Main Camera").AddComponent<Camera>();
    camera_->orthographicSize = 5;  // the screen is 5 * 540 / 960 = 2.8125 units to each side
    pools_ = BubbleTemplates::BuildPools(w, nullptr, 0);
    logic_ = &w.CreateObject("GameLogic").AddComponent<RecordingLogic>();
    factory_ = &w.CreateObject("BubbleFactory").AddComponent<BubbleFactory>();
    factory_->BubblePool = pools_.bubblePool;
    factory_->GameLogic = logic_;
  }
  Bubble& Make(ColorBubbleType type, Vec2 at) {
    GameObject* o = factory_->CreateColorBubble(type);
    o->transform().SetPosition(Vec3(at));
    return *o->GetComponent<Bubble>();
  }

  // Declared first so that it is destroyed last: the pools and raw pointers below refer to objects
  // of its world.
  HeadlessApp app_{0.02};  // one physics step a frame
  Camera* camera_ = nullptr;
  BubbleTemplates::Pools pools_;
  RecordingLogic* logic_ = nullptr;
  BubbleFactory* factory_ = nullptr;
};

TEST_F(BubbleScene, TurnsBackTheFirstStepItsEdgeReachesTheWall) {
  Bubble& shot = Make(ColorBubbleType::Red, {2.0f, -3.f});
  shot.Shoot({1.f, 0.02f});  // 14 units/s: 0.28 a step
  app_.Step();               // x 2.28: edge 2.78, short of 2.8125
  EXPECT_GT(shot.ShootDirection().x, 0);
  app_.Step();  // x 2.56: edge over the wall
  EXPECT_LT(shot.ShootDirection().x, 0);
  app_.Step();  // back inside: keeps going left
  EXPECT_LT(shot.ShootDirection().x, 0);
  // Two steps out and one back: 2.0 + 0.56 - 0.28 = 2.28. The turn changes the direction and does
  // not pull the bubble to the wall. The tolerance leaves room for the slight upward slope of the
  // shot.
  EXPECT_NEAR(shot.Position().x, 2.28f, 1e-3f);
}

TEST_F(BubbleScene, AShotStopsOnItsFirstBubbleAndHandsItToThePlayLogic) {
  Bubble& grid = Make(ColorBubbleType::Blue, {0.f, 2.f});
  Bubble& neighbour = Make(ColorBubbleType::Blue, {0.8f, 2.f});  // touches `grid`: no resolution
  Bubble& shot = Make(ColorBubbleType::Red, {0.f, -2.f});
  // Nothing is in flight yet, but the two blue bubbles overlap (centres 0.8 apart, 1 wide). An
  // empty list shows that resting bubbles do not report each other.
  app_.Step(2);
  EXPECT_TRUE(logic_->stops.empty());
  shot.Shoot({0.f, 1.f});
  // The shot has about 3 units to go before it touches, some 0.21 s at 14 units/s, so half a
  // second is ample. At contact the neighbour's centre is still about 1.28 away, which leaves
  // `grid` as the one bubble touched.
  app_.RunFor(0.5);
  ASSERT_EQ(logic_->stops.size(), 1u);
  EXPECT_EQ(logic_->stops[0].first, &shot);
  EXPECT_EQ(logic_->stops[0].second, &grid);
  EXPECT_FALSE(shot.IsShooting());
  EXPECT_TRUE(shot.CollidingWithAnotherBubble);
  (void)neighbour;
  // Handed out again, a bubble starts clean.
  ObjectPool::ReturnToPool(shot.gameObject());
  Bubble& again = *factory_->CreateColorBubble(ColorBubbleType::Red)->GetComponent<Bubble>();
  // The same address proves the pool reused the object. On a newly made bubble the two flags below
  // would be false anyway and show nothing.
  EXPECT_EQ(&again, &shot);
  EXPECT_FALSE(again.CollidingWithAnotherBubble);
  EXPECT_FALSE(again.IsShooting());
}

TEST_F(BubbleScene, FallingBubblesGoBackToTheirPoolTwoSecondsLater) {
  BubbleTileInfo clouded(ColorBubbleType::Green, CoverType::Cloud);
  GameObject* o = factory_->CreateBubble(&clouded);
  ObjectPool* greens = pools_.bubblePool->GetColorBubblePool(ColorBubbleType::Green);
  ObjectPool* clouds = pools_.bubblePool->GetCoverPool(CoverType::Cloud);
  auto* body = o->GetComponent<Rigidbody2D>();
  o->GetComponent<Falling>()->Fall();
  EXPECT_EQ(clouds->QueuedCount(), 1u);  // the cover goes at once
  EXPECT_EQ(o->GetComponent<ColorBubble>()->CoverType, CoverType::None);
  // Read before any frame runs, so it is the launch speed itself: sideways to either side, and
  // upwards. The check after one second measures against it.
  Vec2 v = body->velocity();
  EXPECT_GE(std::abs(v.x), 1.0f);
  EXPECT_LE(std::abs(v.x), 1.5f);
  EXPECT_GE(v.y, 2.0f);
  EXPECT_LE(v.y, 2.5f);
  app_.RunFor(1.0);
  EXPECT_LT(body->velocity().y, v.y - 20.f);  // four times the world's pull
  EXPECT_TRUE(o->activeSelf());
  // 2.05 s in all, a little past the two seconds, so the return does not hang on the exact frame.
  app_.RunFor(1.05);
  EXPECT_FALSE(o->activeSelf());
  EXPECT_EQ(greens->QueuedCount(), 1u);

  // A bubble switched off before it falls belongs to whoever switched it off.
  GameObject* p = factory_->CreateColorBubble(ColorBubbleType::Green);
  p->SetActive(false);
  p->GetComponent<Falling>()->Fall();
  app_.RunFor(2.5);
  // Making `p` took out the one green bubble queued above, so the count was 0 before the fall.
  // Still 0 after 2.5 s, past the usual delay, means that the fall did not queue a bubble its
  // owner still holds.
  EXPECT_EQ(greens->QueuedCount(), 0u);
}

TEST_F(BubbleScene, ColourBubblesMayBlinkEveryFiveSeconds) {
  Bubble& b = Make(ColorBubbleType::Pink, {0, 0});
  auto& animator = b.transform().GetChild(0).gameObject().AddComponent<Animator>();
  // Stops just short of the first check at five seconds. The 100 s below hold twenty checks, and
  // missing all of them has a chance of 1 in 2^20, about one in a million.
  app_.RunFor(4.9);
  EXPECT_FALSE(animator.IsTriggerSet("Blink"));
  // Each check blinks with a chance of one half: twenty checks all missing would be a fault.
  EXPECT_TRUE(app_.RunUntil([&] { return animator.IsTriggerSet("Blink"); }, 100.0));
}

TEST(BubbleKinds, OnlyIronCannotBeDestroyed) {
  struct Case {
    BlockerBubbleType type;
    bool breaks;
  } cases[] = {{BlockerBubbleType::Stone, true},
               {BlockerBubbleType::IronBubble, false},
               {BlockerBubbleType::VoidBubble, true},
               {BlockerBubbleType::StickyBubble, true}};
  for (const auto& c : cases) {
    // A new blocker for each kind, on no scene object, so `Type` is the one thing that differs
    // between the cases.
    BlockerBubble b;
    b.Type = c.type;
    EXPECT_EQ(b.CanBeDestroyed(), c.breaks) << ToString(c.type);
  }
  EXPECT_TRUE(ColorBubble().CanBeDestroyed());
  EXPECT_TRUE(BombBubble().CanBeDestroyed());
}

}  // namespace
}  // namespace bg
