// The play field's sparks: a fixed pool with a hard cap, nothing left alive (and nothing drawn)
// once the effects are over, and the blast's shake ending with every bubble back at rest.
#include <gtest/gtest.h>

#include "play/particles.h"
#include "platform/render/render_system.h"
#include "play_fixture.h"

namespace bg::testing_play {
namespace {

// The first two tests drive the particle field directly with no level started; the last two get
// their sparks from shots played through the fixture.
class Sparks : public PlayFixture {
 protected:
  ParticleField& sparks() { return *scene_.particles; }
};

TEST_F(Sparks, BurstsPastTheCapTakeTheOldestSlotsAndAllDieOut) {
  // No frame is stepped in these loops, so nothing can age out: three times the cap in pops, plus
  // a blast at every tenth, has to push out older bursts.
  for (int i = 0; i < ParticleField::MaxBursts * 3; ++i) {
    sparks().Pop({static_cast<float>(i % 9) - 4, 2}, {1, 0, 0, 1});
    if (i % 10 == 0) sparks().Blast({0, 0}, {1, 0.5f, 0, 1});
  }
  for (int i = 0; i < ParticleField::MaxTrailDots * 2; ++i) sparks().TrailDot({0, static_cast<float>(i) * 0.3f}, Color::White());
  EXPECT_EQ(sparks().LiveBursts(), ParticleField::MaxBursts);
  // Only a bound is checked here, since pops and blasts share the burst slots.
  EXPECT_LE(sparks().LiveSparks(), ParticleField::MaxLiveSparks);
  EXPECT_EQ(sparks().LiveTrailDots(), ParticleField::MaxTrailDots);

  app_.RunFor(ParticleField::LongestBurst + 0.1);
  EXPECT_TRUE(sparks().Idle());
  EXPECT_EQ(sparks().LiveSparks(), 0);
  // The slots are used again.
  sparks().Pop({0, 0}, Color::White());
  // Exact counts show that a reused slot keeps nothing of the burst that held it before.
  EXPECT_EQ(sparks().LiveBursts(), 1);
  EXPECT_EQ(sparks().LiveSparks(), ParticleField::PopSparks);
}

TEST_F(Sparks, APopIsDrawnWhileItLivesAndTheScreenIsStillOnceItIsOver) {
  RenderSystem& rs = app_.world().GetSubsystem<RenderSystem>();
  rs.SetDrawingEnabled(true);
  // The frames must be unchanged before the pop, or the change seen after it would prove nothing.
  app_.Step();
  app_.Step();
  ASSERT_FALSE(rs.frameChanged());

  sparks().Pop({0, 1}, {1, 0, 0, 1});
  app_.Step();
  EXPECT_TRUE(rs.frameChanged());
  EXPECT_FALSE(rs.lastDrawWasFull()) << "a pop repaints only around itself";
  app_.RunFor(ParticleField::LongestBurst);
  EXPECT_TRUE(sparks().Idle());
  app_.Step();
  app_.Step();
  EXPECT_FALSE(rs.frameChanged()) << "nothing is drawn once the sparks are gone";
}

TEST_F(Sparks, AShotLeavesATrailAndItsGroupPopsInItsColourThenAllIsOver) {
  // Two reds and a red shot make a group of three, worth 3 * 10 = 30 points; the goal of 99 keeps
  // the level from being won.
  WriteLevel(1, {"R R . . . . . . . .", " . . . . . . . . ."}, R"("99 Red")", 30, R"("Red")");
  Start(1);
  Bubble* shot = bubbles().CurrentBubble();
  ASSERT_NE(shot, nullptr);
  std::optional<float> angle = AimInto(1, 0);
  ASSERT_TRUE(angle);
  TouchAlong(*angle);
  // Dots and bursts die out again, so the highest count seen over the frames is kept.
  int mostDots = 0, mostBursts = 0;
  app_.RunUntil(
      [&] {
        mostDots = std::max(mostDots, sparks().LiveTrailDots());
        mostBursts = std::max(mostBursts, sparks().LiveBursts());
        return !shot->IsShooting();
      },
      3);
  EXPECT_GT(mostDots, 2) << "the flight leaves dots behind";
  app_.RunUntil(
      [&] {
        mostBursts = std::max(mostBursts, sparks().LiveBursts());
        return logic().GameState.Score >= 30;
      },
      3);
  // One more look a little later catches a burst that starts after the score has reached 30.
  app_.RunFor(0.1);
  mostBursts = std::max(mostBursts, sparks().LiveBursts());
  EXPECT_EQ(mostBursts, 3) << "one burst per popped bubble";
  ASSERT_TRUE(Settle());
  app_.RunFor(ParticleField::LongestBurst);
  EXPECT_TRUE(sparks().Idle());
}

TEST_F(Sparks, ABombBlastShakesTheBubblesAroundItAndTheyComeBackToRest) {
  // The bomb sits at (1, 3) with a free slot at (1, 4); the red shot has no red to match there.
  WriteLevel(1, {"B G B G B G B G B G", " G B G bm . G B G B", ". . . . . . . . . ."}, R"("99 Red")", 30,
             R"("Red")");
  Start(1);
  // The positions are those of each bubble's first child, copied before the shot.
  std::vector<std::pair<Bubble*, Vec3>> rest;
  for (int r = 0; r < level().Rows; ++r) {
    for (int c = 0; c < level().WidthOfRow(r); ++c) {
      if (Bubble* b = level().GetTile(r, c); b && b->transform().childCount() > 0) {
        rest.emplace_back(b, b->transform().GetChild(0).localPosition);
      }
    }
  }
  ASSERT_NE(ShootInto(1, 4), nullptr);  // beside the bomb, which goes off
  float moved = 0;
  app_.RunUntil(
      [&] {
        for (auto& [b, p] : rest) {
          // Away from the landing column, which the landing's own shake reaches.
          if (b->gameObject().activeInHierarchy() && !b->IsBeingDestroyed && std::abs(b->Column - 4) >= 2) {
            moved = std::max(moved, Vec3::Distance(b->transform().GetChild(0).localPosition, p));
          }
        }
        // Never true, so the sampling goes on for the whole 0.6 s.
        return false;
      },
      0.6);
  ASSERT_TRUE(Settle());
  app_.RunFor(1);
  EXPECT_GT(moved, 0.05f) << "the blast pushed the bubbles around it";
  int still = 0;
  for (auto& [b, p] : rest) {
    if (!b->gameObject().activeInHierarchy() || b->IsBeingDestroyed) continue;
    ++still;
    EXPECT_LT(Vec3::Distance(b->transform().GetChild(0).localPosition, p), 1e-4f)
        << "row " << b->Row << " column " << b->Column;
  }
  // Without this the loop above could pass with hardly a bubble compared.
  EXPECT_GT(still, 4);
  EXPECT_TRUE(sparks().Idle());
}

}  // namespace
}  // namespace bg::testing_play
