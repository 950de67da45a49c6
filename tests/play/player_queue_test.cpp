// The player's queue: dealing and swapping, the count of shots left, the energy orb, bought
// boosters on the shooter, the verdicts with 0, 1 or more shots left, and continuing.

#include "play_fixture.h"

namespace bg::testing_play {
namespace {

constexpr const char* kIrons = "ir ir ir ir ir ir ir ir ir ir";

class PlayerQueue : public PlayFixture {
 protected:
  // A pair of reds under irons: one red shot beside them meets a goal of three reds.
  void WinnableLevel(int shots) {
    WriteLevel(1, {kIrons, " R R . . . . . . ."}, R"("3 Red")", shots, R"("Red")");
    Start(1);
  }
};

struct WinCase {
  int shots;             // at the start; one is used for the winning shot
  bool leftoverSequence; // the shots left are popped for points before the popup
  double showableAfter;  // seconds from the verdict to the win being ready to show
  int score;
};

class WinWithShotsLeft : public PlayerQueue, public ::testing::WithParamInterface<WinCase> {};

TEST_P(WinWithShotsLeft, TheLeftoverSequenceRunsOnlyWithTwoOrMoreShotsLeft) {
  const WinCase& c = GetParam();
  WinnableLevel(c.shots);
  ASSERT_NE(ShootInto(2, 1), nullptr);
  double won = TimeWhen([&] { return logic().GameWon; });
  ASSERT_GE(won, 0);
  EXPECT_EQ(VerdictTime(c.leftoverSequence ? "won, leftover shots first" : "won"), won);
  EXPECT_EQ(bubbles().IsPlayingEndGameSequence(), c.leftoverSequence);
  const char* showable = c.leftoverSequence ? "leftover shots done" : "won";
  double asked = TimeWhen([&] { return VerdictTime(showable) >= 0; }, 4);
  ASSERT_GE(asked, 0);
  EXPECT_NEAR(VerdictTime(showable) - won, c.showableAfter, 0.012);
  // The sequence spends every shot left; without it the count stays as it was.
  const int left = c.leftoverSequence ? 0 : c.shots - 1;
  EXPECT_EQ(bubbles().NumBubblesLeft, left);
  EXPECT_EQ(bubbles().NumBubblesShown(), std::to_string(left));
  app_.RunFor(1.0);
  EXPECT_EQ(Score(), c.score);
  EXPECT_FALSE(bubbles().IsPlayingEndGameSequence());
  EXPECT_EQ(VerdictCount(), c.leftoverSequence ? 2u : 1u);
}

// With 2 left: ticks at 1.0 s (pops the bubble at the shooter) and 1.25 s (the next one takes
// 0.35 s to arrive: nothing), and the sequence is done at the last tick. With 5 left: ticks at
// 1.0, 1.25, ... 2.0 s, each starting a dealing; the bubbles arrive at 1.35, 1.61 and 1.86 s,
// so the ticks at 1.0, 1.5, 1.75 and 2.0 s pop one.
INSTANTIATE_TEST_SUITE_P(Cases, WinWithShotsLeft,
                         ::testing::Values(WinCase{1, false, 0, 30}, WinCase{2, false, 0, 30},
                                           WinCase{3, true, 1.25, 40}, WinCase{6, true, 2.0, 70}));

TEST_F(PlayerQueue, TheLastShotWithTheGoalsUnmetAsksForMoreShotsAndAContinueGoesOn) {
  WriteLevel(1, {kIrons, " R . . . . . . . ."}, R"("5 Red")", 1, R"("Red")");
  Start(1);
  Bubble* next = bubbles().SecondaryBubble();
  ASSERT_NE(ShootInto(1, 5), nullptr);  // under the irons, far from the red: nothing pops
  EXPECT_EQ(bubbles().NumBubblesShown(), "0");
  double lost = TimeWhen([&] { return logic().GameLost; });
  ASSERT_GE(lost, 0);
  EXPECT_EQ(bubbles().PrimaryBubble(), nullptr) << "no bubble is dealt after the last shot";
  EXPECT_EQ(bubbles().SecondaryBubble(), next);
  EXPECT_EQ(VerdictTime("out of shots"), lost);
  EXPECT_FALSE(field().CanPlayerShoot());

  logic().ContinueGame(5);
  EXPECT_FALSE(logic().GameLost);
  ASSERT_TRUE(WaitUntilCanShoot(1.0));
  EXPECT_EQ(bubbles().NumBubblesShown(), "5");
  EXPECT_NE(bubbles().PrimaryBubble(), nullptr);
  EXPECT_NE(bubbles().SecondaryBubble(), nullptr);
}

TEST_F(PlayerQueue, WithTwoShotsLeftTheNextBubbleComesOverAndSwappingIsRefused) {
  WriteLevel(1, {"R B R B R B R B R B"}, R"("30 Red")", 2, R"("Red", "Blue")");
  Start(1);
  Bubble* secondary = bubbles().SecondaryBubble();
  ASSERT_NE(secondary, nullptr);
  ASSERT_NE(ShootAlong(90), nullptr);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(bubbles().PrimaryBubble(), secondary);
  EXPECT_EQ(bubbles().SecondaryBubble(), nullptr);
  bubbles().SwapBubbles();
  EXPECT_FALSE(bubbles().IsSwapping());
  EXPECT_EQ(bubbles().CurrentBubble(), secondary);
}

TEST_F(PlayerQueue, ATapOnTheNextBubbleSwapsTheTwo) {
  WriteLevel(1, {"R B R B R B R B R B"}, R"("30 Red")", 10, R"("Red", "Blue")");
  Start(1);
  Bubble* primary = bubbles().PrimaryBubble();
  Bubble* secondary = bubbles().SecondaryBubble();
  app_.Tap(ToScreen(secondary->Position().xy()));
  EXPECT_TRUE(bubbles().IsSwapping());
  app_.RunFor(0.25);
  EXPECT_EQ(bubbles().PrimaryBubble(), secondary);
  EXPECT_EQ(bubbles().SecondaryBubble(), primary);
  EXPECT_EQ(bubbles().CurrentBubble(), secondary);
  EXPECT_NEAR(Vec3::Distance(secondary->Position(), bubbles().PrimaryPivotPosition()), 0, 1e-4);
  EXPECT_FALSE(shooter().IsInputEnabled()) << "a tap below the shooter's line aims nothing";
}

TEST_F(PlayerQueue, SevenDestroyRequestsFillTheOrbAndItsEnergyBubbleCostsNoShot) {
  WriteLevel(1, {"R B R B R B R B R B", " B R B R B R B R B"}, R"("30 Red")", 10, R"("Red", "Blue")");
  Start(1);
  for (int i = 0; i < 6; ++i) bubbles().FillEnergyOrb();
  EXPECT_FALSE(bubbles().IsEnergyOrbFull());
  EXPECT_EQ(bubbles().HandHintState(), "IdleAnimation");
  bubbles().FillEnergyOrb();
  EXPECT_TRUE(bubbles().IsEnergyOrbFull());
  EXPECT_TRUE(bubbles().AreOrbParticlesPlaying());
  EXPECT_EQ(bubbles().HandHintState(), "PlayAnimation");
  bubbles().FillEnergyOrb();
  EXPECT_EQ(bubbles().HandHintState(), "IdleAnimation") << "an eighth while still full";
  EXPECT_FLOAT_EQ(bubbles().EnergyOrbFillLevel(), 1.f);

  Bubble* primary = bubbles().PrimaryBubble();
  app_.Tap(ToScreen(bubbles().EnergyOrb->transform().position().xy()));
  ASSERT_TRUE(bubbles().IsSpecialBubbleActive);
  EXPECT_FALSE(bubbles().AreOrbParticlesPlaying());
  EXPECT_EQ(bubbles().EnergyOrbFillLevel(), 0.f);
  EXPECT_EQ(bubbles().CurrentBubble()->kind(), BubbleKind::Special);
  app_.RunFor(0.25);
  ASSERT_NE(ShootAlong(90), nullptr);
  EXPECT_EQ(bubbles().NumBubblesLeft, 10);
  ASSERT_TRUE(Settle());
  EXPECT_FALSE(bubbles().IsSpecialBubbleActive);
  EXPECT_EQ(bubbles().CurrentBubble(), primary) << "the same primary comes back";
  EXPECT_EQ(SoundCount("Energy"), 1);
  EXPECT_EQ(bubbles().NumBubblesLeft, 10);
}

TEST_F(PlayerQueue, AnEmptyOrbOrABubbleInFlightGivesNoEnergyBubble) {
  WriteLevel(1, {"R B R B R B R B R B", " B R B R B R B R B"}, R"("30 Red")", 10, R"("Red", "Blue")");
  Start(1);
  bubbles().CreateEnergyBubble();
  EXPECT_FALSE(bubbles().IsSpecialBubbleActive);
  for (int i = 0; i < 7; ++i) bubbles().FillEnergyOrb();
  Bubble* shot = bubbles().CurrentBubble();
  TouchAlong(90);
  ASSERT_TRUE(shot->IsShooting());
  bubbles().CreateEnergyBubble();  // a tap on the orb while the shot flies
  EXPECT_FALSE(bubbles().IsSpecialBubbleActive);
  EXPECT_TRUE(app_.RunUntil([&] { return !shot->IsShooting(); }, 3.0)) << "the shot still lands";
}

TEST_F(PlayerQueue, ABoughtBoosterGoesOnTheShooterOnlyOverAWaitingBubble) {
  WriteLevel(1, {"R B R B R B R B R B", " B R B R B R B R B"}, R"("30 Red")", 10, R"("Red", "Blue")");
  Start(1);
  EXPECT_FALSE(field().ApplyBooster(static_cast<PurchasableBoosterBubbleType>(9)));
  ASSERT_TRUE(field().ApplyBooster(PurchasableBoosterBubbleType::CircleBomb));
  EXPECT_TRUE(bubbles().IsSpecialBubbleActive);
  EXPECT_FALSE(field().ApplyBooster(PurchasableBoosterBubbleType::ColorBomb)) << "one at a time";
  EXPECT_EQ(bubbles().CurrentBubble()->kind(), BubbleKind::PurchasableBooster);
  ASSERT_NE(ShootAlong(90), nullptr);
  EXPECT_EQ(bubbles().NumBubblesLeft, 10);
  ASSERT_TRUE(Settle());
  EXPECT_FALSE(bubbles().IsSpecialBubbleActive);
  EXPECT_GT(Score(), 0);
}

TEST_F(PlayerQueue, AWaitingBubbleWhoseColourLeftTheGridIsReplaced) {
  WriteLevel(1, {kIrons, " R R . . . . B . ."}, R"("30 Red")", 10, R"("Red", "Blue")");
  // A seed that deals red then red: popping the reds leaves only blue on the grid.
  bool found = false;
  for (uint64_t seed = 1; seed < 64 && !found; ++seed) {
    app_.world().random.Seed(seed);
    ASSERT_TRUE(scene_.StartLevel(1));
    app_.Step(2);
    found = bubbles().PrimaryBubble()->AsColor()->Type == ColorBubbleType::Red &&
            bubbles().SecondaryBubble()->AsColor()->Type == ColorBubbleType::Red;
  }
  ASSERT_TRUE(found);
  ASSERT_TRUE(WaitUntilCanShoot(1));
  ASSERT_NE(ShootInto(2, 0), nullptr);
  ASSERT_TRUE(Settle());
  ASSERT_EQ(level().GetTile(1, 0), nullptr);
  for (Bubble* b : {bubbles().PrimaryBubble(), bubbles().SecondaryBubble()}) {
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->AsColor()->Type, ColorBubbleType::Blue);
  }
}

TEST_F(PlayerQueue, AWinIsRecordedWholeTheMomentTheGoalsAreMetAndTheLeftoverShotsRaiseIt) {
  WinnableLevel(5);
  ASSERT_NE(ShootInto(2, 1), nullptr);
  ASSERT_TRUE(app_.RunUntil([&] { return logic().GameWon; }, 2));
  // At the goal, before the leftover shots: next level, stars and best score are stored.
  EXPECT_TRUE(bubbles().IsPlayingEndGameSequence());
  EXPECT_EQ(Preferences::GetInt("next_level", 0), 2);
  EXPECT_EQ(DataManager::Instance->GetNextLevel(), 2);
  EXPECT_NE(Preferences::GetString("PlayerData").find("\"nextLevel\":2"), std::string::npos);
  EXPECT_EQ(Preferences::GetInt("unlocked_next_level", -1), 1);
  EXPECT_EQ(Preferences::GetInt("level_stars_1", 0), 1);
  EXPECT_EQ(Preferences::GetInt("level_score_1", 0), 30);
  // The four shots left pop for points; the best score follows once they are done.
  ASSERT_GE(TimeWhen([&] { return VerdictTime("leftover shots done") >= 0; }, 4), 0);
  EXPECT_GT(Score(), 30);
  EXPECT_EQ(Preferences::GetInt("level_score_1", 0), Score());
}

TEST_F(PlayerQueue, ReplayingAnEarlierLevelNeitherAdvancesNorLowersItsRecord) {
  Preferences::SetInt("level_stars_1", 3);
  Preferences::SetInt("level_score_1", 900);
  DataManager::Instance->RecordLevelWon(1, 900, 3);  // the player is on level 2
  WinnableLevel(1);
  ASSERT_NE(ShootInto(2, 1), nullptr);
  ASSERT_TRUE(app_.RunUntil([&] { return logic().GameWon; }, 2));
  EXPECT_EQ(DataManager::Instance->GetNextLevel(), 2);
  EXPECT_EQ(Preferences::GetInt("unlocked_next_level", -1), 0);
  EXPECT_EQ(Preferences::GetInt("level_stars_1", 0), 3);
  EXPECT_EQ(Preferences::GetInt("level_score_1", 0), 900);
}

}  // namespace
}  // namespace bg::testing_play

namespace bg::testing_play {
namespace {

// The shipped level 13 as a player plays it: its bombs and falls change the grid's colours
// between pops, and the waiting bubbles follow every change (the bot checks after each shot
// that a waiting bubble at rest has a colour the grid holds).
TEST(PlayerQueueOnShippedLevels, TheWaitingBubblesFollowTheGridWhateverChangesItsColours) {
  for (uint64_t seed : {38, 41, 42}) {
    BotRun run = LevelBot::Play(13, seed, LevelBot::Options::Player());
    EXPECT_TRUE(run.ok()) << "seed " << seed << ": " << (run.failures.empty() ? "" : run.failures.front());
  }
}

}  // namespace
}  // namespace bg::testing_play
