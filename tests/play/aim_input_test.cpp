// Aiming and touches: the guide and its fold, flat aims and drags below the shooter that
// cancel a press with its aim, a tap that fires where it tapped, super aim, and the top boundary.

#include "platform/render/sprite_renderer.h"
#include "play/aim_guide.h"
#include "play_fixture.h"

namespace bg::testing_play {
namespace {

TEST(AimGuide, SteepnessIsStrictlyBetweenTheLimitOnEitherSide) {
  struct Case {
    float angle;
    bool steep;
  } cases[] = {{29.9f, false}, {30.1f, true}, {90.f, true}, {149.9f, true}, {150.1f, false}, {10.f, false},
               {-90.f, true}};  // straight down: 90 degrees from the horizontal, like straight up
  for (const Case& c : cases) {
    Vec2 dir{std::cos(c.angle * kDeg2Rad), std::sin(c.angle * kDeg2Rad)};
    EXPECT_EQ(AimGuide::IsSteepEnough(dir, 30.f), c.steep) << c.angle;
  }
}

TEST(AimGuide, TheGuideFoldsOnceAtTheSideItReachesAndTheFoldFadesIn) {
  // From x = 0 towards the right wall at x = 1, 45 degrees: dot i is at 0.3 i along the line;
  // dot 5 (x = 1.06) is the first past the wall.
  Vec2 dir = Vec2(1, 1).Normalized();
  std::vector<AimGuide::Dot> dots = AimGuide::Layout(dir, 8, -1.f, 1.f, 0.8f);
  ASSERT_EQ(AimGuide::BounceIndex(dir, 8, -1.f, 1.f), 5);
  for (int i = 0; i < 4; ++i) {
    EXPECT_FALSE(dots[static_cast<size_t>(i)].folded) << i;
    EXPECT_FLOAT_EQ(dots[static_cast<size_t>(i)].offset.x, dir.x * 0.3f * static_cast<float>(i));
  }
  // Folded, from the dot before the crossing one: mirrored in x = 1, half a slot lower, alpha
  // 0.2, 0.4, 0.6, 0.8.
  for (int j = 4; j < 8; ++j) {
    const AimGuide::Dot& d = dots[static_cast<size_t>(j)];
    float t = (static_cast<float>(j) + 1.2f) * 0.3f;
    EXPECT_TRUE(d.folded);
    EXPECT_NEAR(d.offset.x, 2 * 1.f - dir.x * t, 1e-5);
    EXPECT_NEAR(d.offset.y, dir.y * t - 0.4f, 1e-5);
    EXPECT_NEAR(d.alpha, 0.2f * static_cast<float>(j - 3), 1e-5);
  }
  // To the left the mirror line is the left side.
  std::vector<AimGuide::Dot> left = AimGuide::Layout(Vec2(-1, 1).Normalized(), 8, -1.f, 1.f, 0.8f);
  EXPECT_NEAR(left[7].offset.x, -2.f + (1 / std::sqrt(2.f)) * (7 + 1.2f) * 0.3f, 1e-5);
  // Straight up never folds.
  for (const AimGuide::Dot& d : AimGuide::Layout({0, 1}, 14, -1.f, 1.f, 0.8f)) EXPECT_FALSE(d.folded);
}

TEST(AimGuide, GuideColours) {
  EXPECT_EQ(AimGuide::GetBubbleColor(ColorBubbleType::Blue), Color::FromRgba(0x67C0F5ff));
  EXPECT_EQ(AimGuide::GetBubbleColor(ColorBubbleType::Green), (Color{0, 1, 0, 1}));
  EXPECT_EQ(AimGuide::GetBubbleColor(static_cast<ColorBubbleType>(42)), Color::White());
}

class AimInput : public PlayFixture {
 protected:
  void SetUp() override {
    PlayFixture::SetUp();
    WriteLevel(1, {"R B R B R B R B R B", " B R B R B R B R B"}, R"("30 Red")", 20, R"("Red", "Blue")");
    Start(1);
  }
  Vec2 PointAt(float angle, float distance = 3) {
    Vec2 s = shooter().transform().position().xy();
    return ToScreen(s + Vec2(std::cos(angle * kDeg2Rad), std::sin(angle * kDeg2Rad)) * distance);
  }
  bool Fired(int before) { return bubbles().NumBubblesLeft < before; }
  Color DotColour(size_t i) {
    auto* r = shooter().Dots()[i]->GetComponentInChildren<SpriteRenderer>(true);
    return r ? r->color : Color{};
  }
};

TEST_F(AimInput, ACancelledAimIsGoneAndATapFiresWhereItTapped) {
  struct Case {
    const char* name;
    float cancelAt;     // where the finger goes to cancel the aim (degrees, distance 3)
    float cancelDistance;
  };
  const Case cases[] = {{"flatter than 30 degrees", 20, 3}, {"below the shooter", -60, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(scene_.StartLevel(1));
    ASSERT_TRUE(WaitUntilCanShoot(1));
    const int before = bubbles().NumBubblesLeft;
    // Aimed up-left, then cancelled: the guide goes, steep again it stays gone, nothing fires.
    app_.Press(PointAt(120));
    app_.Step();
    app_.Move(PointAt(115));
    app_.Step();
    ASSERT_TRUE(shooter().HasAim());
    EXPECT_FALSE(shooter().AreDotsHidden());
    app_.Move(PointAt(c.cancelAt, c.cancelDistance));
    app_.Step();
    EXPECT_TRUE(shooter().AreDotsHidden());
    EXPECT_FALSE(shooter().IsInputEnabled());
    EXPECT_FALSE(shooter().HasAim()) << "the cancel takes the aim with it";
    app_.Move(PointAt(115));
    app_.Step();
    EXPECT_TRUE(shooter().AreDotsHidden());
    app_.Release(PointAt(115));
    app_.Step();
    EXPECT_FALSE(Fired(before));

    // A tap to the upper right fires to the upper right, never along the cancelled aim.
    app_.Tap(PointAt(60));
    ASSERT_TRUE(Fired(before));
    const Vec2 tapped = shooter().AimDirectionFor(PointAt(60));
    EXPECT_NEAR(bubbles().LastShotDir.x, tapped.x, 1e-5);
    EXPECT_NEAR(bubbles().LastShotDir.y, tapped.y, 1e-5);
    EXPECT_GT(bubbles().LastShotDir.x, 0);
    ASSERT_TRUE(Settle());
    // A tap too flat to shoot fires nothing, whatever was aimed before.
    app_.Tap(PointAt(15));
    EXPECT_EQ(bubbles().NumBubblesLeft, before - 1);
    app_.RunFor(1.2);
  }
}

TEST_F(AimInput, ATapOnTheNextBubbleTheOrbOrTheSwapIconNeverFiresTheRecordedAim) {
  struct Case {
    const char* name;
    std::function<GameObject*()> target;
    float radius;  // a tap near the top of it: above the shooter's line where it reaches there
    bool booster;  // a bought booster waits on the shooter (no swap then)
  } cases[] = {
      {"next bubble", [&] { return &bubbles().SecondaryBubble()->gameObject(); }, 0.42f, false},
      {"next bubble behind a booster", [&] { return &bubbles().SecondaryBubble()->gameObject(); }, 0.42f, true},
      {"energy orb", [&] { return bubbles().EnergyOrb.get(); }, 0.5f, false},
      {"swap icon", [&] { return bubbles().SwapBubblesIcon.get(); }, 0.3f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(scene_.StartLevel(1));
    ASSERT_TRUE(WaitUntilCanShoot(1));
    app_.RunFor(0.3);
    if (c.booster) {
      ASSERT_TRUE(field().ApplyBooster(PurchasableBoosterBubbleType::CircleBomb));
    }
    Bubble* loaded = bubbles().CurrentBubble();
    const int before = bubbles().NumBubblesLeft;
    // A press that aims and is cancelled by a flat aim first: the tap is a tap on its target only.
    app_.Press(PointAt(80));
    app_.Step();
    app_.Move(PointAt(70));
    app_.Step();
    app_.Move(PointAt(20));
    app_.Step();
    app_.Release(PointAt(20));
    app_.Step();
    GameObject* target = c.target();
    ASSERT_NE(target, nullptr);
    app_.Tap(ToScreen(target->transform().position().xy() + Vec2(0, c.radius)));
    EXPECT_FALSE(Fired(before));
    EXPECT_FALSE(loaded->IsShooting());
    app_.RunFor(0.3);
  }
}

TEST_F(AimInput, DraggingBelowTheShooterCancelsThePress) {
  const int before = bubbles().NumBubblesLeft;
  app_.Press(PointAt(100));
  app_.Step();
  app_.Move(PointAt(100));
  app_.Step();
  ASSERT_TRUE(shooter().HasAim());
  app_.Move(PointAt(-60, 1));  // below the pivot line
  app_.Step();
  EXPECT_TRUE(shooter().AreDotsHidden());
  app_.Move(PointAt(100));
  app_.Step();
  app_.Release(PointAt(100));
  app_.Step();
  EXPECT_FALSE(Fired(before));
}

TEST_F(AimInput, APressBelowTheShooterStartsNoAim) {
  app_.Press(PointAt(-90, 1.5f));
  app_.Step();
  app_.Move(PointAt(90));
  app_.Step();
  EXPECT_FALSE(shooter().IsUserPressing());
  EXPECT_FALSE(shooter().HasAim());
}

TEST_F(AimInput, SuperAimGivesTheBubbleOnTheShooterAThirtyDotGuideAndKeepsIt) {
  EXPECT_EQ(shooter().Dots().size(), 14u);
  const Color colour = DotColour(0);
  EXPECT_TRUE(field().ApplyBooster(PurchasableBoosterBubbleType::SuperAim));
  EXPECT_EQ(shooter().Dots().size(), 30u) << "the first aim after it is long";
  EXPECT_EQ(DotColour(29).r, colour.r) << "in the colour of the bubble on the shooter";
  EXPECT_EQ(DotColour(29).b, colour.b);
  app_.Press(PointAt(100));
  app_.Step();
  app_.Move(PointAt(100));
  app_.Step();
  EXPECT_GT(shooter().Dots().back()->transform().localPosition.y, 7.f) << "30 dots 0.3 apart";
  app_.Release(PointAt(100));
  app_.Step();
  ASSERT_TRUE(Settle());
  ASSERT_TRUE(Settle());
  EXPECT_EQ(shooter().Dots().size(), 30u);
  ASSERT_NE(ShootAlong(60), nullptr);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(shooter().Dots().size(), 30u);
}

TEST_F(AimInput, TheLongGuideFoldsAtTheWallItAimsAt) {
  // 14 dots 0.3 apart never reach a side from the middle; the 30 of super aim do.
  field().ApplyBooster(PurchasableBoosterBubbleType::SuperAim);
  ASSERT_NE(ShootAlong(90), nullptr);
  ASSERT_TRUE(Settle());
  app_.Press(PointAt(40));
  app_.Step();
  app_.Move(PointAt(40));
  app_.Step();
  const auto& dots = shooter().Dots();
  ASSERT_EQ(dots.size(), 30u);
  float right = scene_.camera->ScreenToWorldPoint(Vec3(540, 0, 0)).x;
  float furthest = 0;
  for (const ObjRef& d : dots) furthest = std::max(furthest, d->transform().localPosition.x);
  EXPECT_LT(furthest, right + 0.3f) << "no dot goes on past the wall";
  EXPECT_LT(dots.back()->transform().localPosition.x, furthest) << "the last dots come back from it";
  app_.Release(PointAt(40));
  app_.Step();
}

TEST_F(AimInput, AShotUpAnEmptyColumnStopsAtTheTopBoundaryAndSeatsInTheTopRow) {
  WriteLevel(2, {"R B R B . . R B R B", " B R B . . . B R B"}, R"("30 Red")", 20, R"("Red", "Blue")");
  ASSERT_TRUE(scene_.StartLevel(2));
  ASSERT_TRUE(WaitUntilCanShoot(1));
  // Straight up through the gap in the middle.
  Vec2 s = shooter().transform().position().xy();
  Vec2 gap = SlotPosition(0, 5);
  float angle = std::atan2(gap.y - s.y, gap.x - s.x) * kRad2Deg;
  Bubble* shot = ShootAlong(angle);
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(shot->Row, 0);
  EXPECT_TRUE(shot->Column == 4 || shot->Column == 5) << shot->Column;
  EXPECT_TRUE(logic().DidBubbleCollideWithTop());
  app_.RunFor(0.1);
  EXPECT_FALSE(logic().DidBubbleCollideWithTop()) << "cleared by the resolution";
  ASSERT_TRUE(Settle());
}

}  // namespace
}  // namespace bg::testing_play
