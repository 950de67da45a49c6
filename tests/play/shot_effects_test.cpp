// What a landing does on the grid: rows added below, touched grid boosters, covers, stones,
// sticky and iron in hanging groups, leaves and the void chain. Levels are written for each
// case; irons in row 0 hold things up without ever matching, and a grid whose only colour is
// red makes every dealt bubble red.

#include "level/bubble_pool.h"
#include "level/object_pool.h"
#include "play_fixture.h"

namespace bg::testing_play {
namespace {

constexpr const char* kIrons = "ir ir ir ir ir ir ir ir ir ir";

class ShotEffects : public PlayFixture {
 protected:
  ColorBubble* ColourAt(int r, int c) {
    Bubble* b = level().GetTile(r, c);
    return b ? b->AsColor() : nullptr;
  }
};

TEST_F(ShotEffects, ALandingInTheRowAfterTheLastAddsOneRow) {
  WriteLevel(1, {"R B R B R B R B R B", " B R B R B R B R B"}, R"("30 Red")", 30, R"("Red", "Blue")");
  Start(1);
  ASSERT_EQ(level().Rows, 2);
  ASSERT_EQ(level().Tiles.size(), 3u);  // two rows and the spare one
  Bubble* shot = ShootInto(2, 4);
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(level().Tiles.size(), 4u) << "one row appended";
  EXPECT_EQ(level().Rows, 4) << "the spare row and the new one are both grid rows now";
  EXPECT_EQ(shot->Row, 2);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(level().Tiles.size(), 4u);
}

TEST_F(ShotEffects, ATouchedGridBombFiresAndSwallowsTheMatch) {
  // The red shot at (2, 2) would make a group of three with (1, 1) and (1, 0), but it touches
  // the bomb at (1, 2): the bomb takes its neighbours, the shot goes with it, and (1, 0),
  // outside the bomb's reach, stays.
  WriteLevel(1, {kIrons, " R R bm . . . . . ."}, R"("30 Red")", 30, R"("Red")");
  Start(1);
  Bubble* farRed = level().GetTile(1, 0);
  ASSERT_NE(ShootInto(2, 2), nullptr);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(level().GetTile(1, 0), farRed);
  EXPECT_EQ(level().GetTile(1, 1), nullptr);
  EXPECT_EQ(level().GetTile(1, 2), nullptr);
  EXPECT_EQ(level().GetTile(2, 2), nullptr);
  EXPECT_GE(SoundCount("Bomb"), 1);
  EXPECT_EQ(Score(), 30) << "the shot, the red beside the bomb and the bomb";
}

TEST_F(ShotEffects, IceStaysUnscoredInAPoppedGroupCloudPopsWithIt) {
  WriteLevel(1, {kIrons, " R Ri Rc . . . . . ."}, R"("30 Red")", 30, R"("Red")");
  Start(1);
  Bubble* iced = level().GetTile(1, 1);
  ASSERT_NE(ShootInto(2, 0), nullptr);  // beside (1, 0): the group is the shot and all three
  ASSERT_TRUE(Settle());
  EXPECT_EQ(level().GetTile(1, 1), iced) << "only the ice breaks";
  EXPECT_EQ(ColourAt(1, 1)->CoverType, CoverType::None);
  EXPECT_EQ(iced->transform().childCount(), 1) << "the ice is back in its pool";
  EXPECT_EQ(level().GetTile(1, 2), nullptr) << "the cloud-covered one pops";
  EXPECT_EQ(Score(), 30);
  EXPECT_EQ(SoundCount("Ice"), 1);
  EXPECT_EQ(SoundCount("Cloud"), 1);
}

TEST_F(ShotEffects, AShotBesideACloudTakesOnlyTheCloud) {
  WriteLevel(1, {kIrons, " Rc . . . . . . . ."}, R"("30 Red")", 30, R"("Red")");
  Start(1);
  Bubble* clouded = level().GetTile(1, 0);
  ASSERT_NE(ShootInto(2, 1), nullptr);  // touches (1, 0); a pair pops nothing
  ASSERT_TRUE(Settle());
  EXPECT_EQ(level().GetTile(1, 0), clouded);
  EXPECT_EQ(ColourAt(1, 0)->CoverType, CoverType::None);
  EXPECT_EQ(SoundCount("Cloud"), 1);
  EXPECT_EQ(Score(), 0);
}

struct StoneCase {
  const char* name;
  const char* row1;
  bool stoneStays;
  int score;
};

class Stones : public ShotEffects, public ::testing::WithParamInterface<StoneCase> {};

TEST_P(Stones, AStoneGoesWithAPoppingNeighbourButNotBesideIceThatOnlyBroke) {
  const StoneCase& c = GetParam();
  WriteLevel(1, {kIrons, c.row1}, R"("30 Red")", 30, R"("Red")");
  Start(1);
  Bubble* stone = level().GetTile(1, 0);
  ASSERT_NE(ShootInto(1, 3), nullptr);  // the group is the shot, (1, 2) and (1, 1)
  ASSERT_TRUE(Settle());
  EXPECT_EQ(level().GetTile(1, 0) == stone, c.stoneStays);
  EXPECT_EQ(SoundCount("Stone"), c.stoneStays ? 0 : 1);
  EXPECT_EQ(Score(), c.score);
}

INSTANTIATE_TEST_SUITE_P(Cases, Stones,
                         ::testing::Values(StoneCase{"beside_a_pop", " st R R . . . . . .", false, 40},
                                           StoneCase{"beside_ice", " st Ri R . . . . . .", true, 20}),
                         [](const auto& tc) { return std::string(tc.param.name); });

struct HangingCase {
  const char* name;
  const char* row2;
  const char* row3;
  bool heldUp;  // the hanging part stays in place
  int stickySounds;
};

class HangingGroups : public ShotEffects, public ::testing::WithParamInterface<HangingCase> {};

TEST_P(HangingGroups, StickyHoldsAGroupUpALoneStickyGoesIronFallsWithoutAnEffect) {
  const HangingCase& c = GetParam();
  // The reds at (0, 4) and (1, 3) and the shot at (1, 4) pop; what hung from (1, 3) floats.
  WriteLevel(1, {". . . . R . . . . .", " . . . R . . . . .", c.row2, c.row3}, R"("99 Red")", 30, R"("Red")");
  Start(1);
  Bubble* hanging = level().GetTile(2, 3);
  ASSERT_NE(hanging, nullptr);
  ObjectPool* ironFx = field().FxPool->GetBlockerBubbleParticlePool(BlockerBubbleType::IronBubble);
  size_t ironFxQueued = ironFx->QueuedCount();
  ASSERT_NE(ShootInto(1, 4), nullptr);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(level().GetTile(2, 3) == hanging, c.heldUp);
  EXPECT_EQ(SoundCount("Sticky"), c.stickySounds);
  EXPECT_EQ(ironFx->QueuedCount(), ironFxQueued) << "an iron bubble never shows an explosion";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HangingGroups,
    ::testing::Values(HangingCase{"sticky_group_stays", ". . . sk . . . . . .", " . . . fi . . . . .", true, 0},
                      HangingCase{"lone_sticky_goes", ". . . sk . . . . . .", " . . . . . . . . .", false, 1},
                      HangingCase{"iron_falls", ". . . ir . . . . . .", " . . . fi . . . . .", false, 0}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(ShotEffects, ATopRowPopReleasesItsLeafButIceDoesNot) {
  WriteLevel(1, {"R R Ri . . . . . . .", " . . . . . . . . ."}, R"("5 Leaves")", 30, R"("Red")");
  Start(1);
  LeafList& leaves = *logic().GetLeaves();
  ASSERT_TRUE(leaves[0] && leaves[1] && leaves[2]);
  ASSERT_NE(ShootInto(1, 0), nullptr);  // touches (0, 0) and (0, 1); the ice joins the group
  ASSERT_TRUE(Settle());
  EXPECT_FALSE(leaves[0]);
  EXPECT_FALSE(leaves[1]);
  EXPECT_TRUE(leaves[2]) << "the bubble under ice stayed, and so did its leaf";
  EXPECT_EQ(logic().GameState.CollectedLeaves, 2);
  EXPECT_EQ(SoundCount("Leaf"), 2);
}

TEST_F(ShotEffects, VoidsTurnedRedPopAsAChainASecondAfterTheWaveAndTheChainHoldsTheInput) {
  // The shot at (1, 4) pops (1, 3) and (1, 2). (1, 2) turns the voids at (1, 1) and (2, 2)
  // red; with the red at (2, 1) they make a group of three, which pops as a chain.
  WriteLevel(1, {kIrons, " ir vo R R . . . . .", ". R vo . . . . . . ."}, R"("99 Red")", 30, R"("Red")");
  Start(1);
  ASSERT_NE(ShootInto(1, 4), nullptr);
  const double t0 = shotStopped_;
  // Wave: pops at 0.08, 0.13 and 0.18 s; the voids turn at the last one.
  ASSERT_TRUE(app_.RunUntil([&] { return SoundCount("Void") == 2; }, 1.0));
  EXPECT_NEAR(Now() - t0, 0.18, 0.012);
  EXPECT_TRUE(logic().IsChainingVoids);
  ColorBubble* turned = ColourAt(1, 1);
  ASSERT_NE(turned, nullptr);
  EXPECT_EQ(turned->Type, ColorBubbleType::Red);
  // The scroll after the shake (0.85 s) may not release the input while the chain runs.
  app_.RunFor(1.0 - (Now() - t0));
  EXPECT_TRUE(field().IsInputLocked);
  // The chain starts 1 s after the wave ended, nearest the shot first ((2, 2), destroyed 0.03 s
  // into its pop), and ends 0.5 s after it started.
  Bubble* nearest = level().GetTile(2, 2);
  ASSERT_TRUE(app_.RunUntil([&] { return level().GetTile(2, 2) != nearest; }, 1.0));
  EXPECT_NEAR(Now() - t0, 1.18 + 0.03, 0.012);
  ASSERT_TRUE(app_.RunUntil([&] { return !logic().IsChainingVoids; }, 1.0));
  EXPECT_NEAR(Now() - t0, 1.68, 0.012);
  // The chain's own wave asked for a scroll when it ended (1.31 s): the input is released by
  // that scroll, 0.5 s later (this short field is pinned, so it does not move), not before, so
  // no shot can fly while the field is still to move.
  EXPECT_TRUE(field().IsInputLocked);
  ASSERT_TRUE(app_.RunUntil([&] { return !field().IsInputLocked; }, 1.0));
  EXPECT_NEAR(Now() - t0, 1.81, 0.012);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Score(), 60) << "three pops, then the three of the chain; voids score nothing";
}

TEST_F(ShotEffects, TheLastShotIsNotLostWhileAChainedWaveCanStillMeetTheGoal) {
  // One shot, at (1, 8). It touches the bomb, whose area holds the horizontal bomb of row 2;
  // that row's wave takes the goal's blues after the bomb's own wave has ended (and checked
  // the goals with no shot left).
  WriteLevel(1, {kIrons, " ir ir ir ir ir ir ir bm .", "B B B B B B B hb . ."}, R"("8 Blue")", 1, R"("Blue")");
  Start(1);
  ASSERT_NE(ShootInto(1, 8), nullptr);
  ASSERT_TRUE(app_.RunUntil([&] { return logic().GameWon || logic().GameLost; }, 4.0));
  EXPECT_TRUE(logic().GameWon);
  EXPECT_FALSE(logic().GameLost);
}

}  // namespace
}  // namespace bg::testing_play
