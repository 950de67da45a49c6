// One shot at a time: the next shot is allowed only once the last one has done everything it
// started (its waves, drops, void chains and the scroll they ask for), and no verdict is
// reached while a shot is in the air or still resolving.

#include "play_fixture.h"

namespace bg::testing_play {
namespace {

// Irons hold up a big red group on the left (24 bubbles: its wave pops for more than a second)
// and, walled off by irons, a red pair at the right of row 1. Every dealt bubble is red.
const std::vector<std::string> kLongWaveLevel = {
    "ir ir ir ir ir ir ir ir ir ir",
    " R R R R R R ir R R",
    "R R R R R R ir ir . .",
    " R R R R R R . . .",
    "R R R R R R . . . .",
};

class OneShotAtATime : public PlayFixture {
 protected:
  // Fires the bubble at the shooter into (row, column) the first frame the game allows it, and
  // watches its flight for a release of the input; false when no aim gets there.
  bool FireAsSoonAsAllowedInto(int row, int column) {
    if (!app_.RunUntil([&] { return field().CanPlayerShoot() && bubbles().CurrentBubble(); }, 5.0)) return false;
    allowedAt_ = Now();
    allowedWhileResolving_ = logic().IsResolving() || scene_.scroll->IsBusy();
    std::optional<float> aim = AimInto(row, column);
    Bubble* shot = bubbles().CurrentBubble();
    if (!aim) return false;
    TouchAlong(*aim);
    if (!shot->IsShooting()) return false;
    app_.RunUntil([&] {
      releasedInFlight_ = releasedInFlight_ || (shot->IsShooting() && field().CanPlayerShoot());
      return !shot->IsShooting();
    }, 3.0);
    return true;
  }
  double allowedAt_ = -1;
  bool allowedWhileResolving_ = false;
  bool releasedInFlight_ = false;
};

TEST_F(OneShotAtATime, TheNextShotWaitsForTheWholeWaveAndItsScrollAndNeverFliesBesideAnother) {
  WriteLevel(1, kLongWaveLevel, R"("99 Red")", 10, R"("Red")");
  Start(1);
  ASSERT_TRUE(FireAsSoonAsAllowedInto(5, 2));
  const double contact = Now();
  // The landing asks for a scroll at the end of its shake (released 0.95 s after the contact),
  // but the group's wave pops until about 1.3 s and asks for its own scroll at its end.
  ASSERT_TRUE(FireAsSoonAsAllowedInto(2, 8));
  EXPECT_FALSE(allowedWhileResolving_) << "the second shot was allowed " << allowedAt_ - contact
                                       << " s after the first one's contact, with its wave still popping";
  EXPECT_GT(allowedAt_ - contact, 1.3);
  EXPECT_FALSE(releasedInFlight_) << "a third bubble could be fired while the second flew";
  ASSERT_TRUE(Settle());
  for (int c = 0; c < 6; ++c) EXPECT_EQ(level().GetTile(1, c), nullptr) << c;
  EXPECT_EQ(Score(), (25 + 3) * 10) << "the group with the first shot, then the pair with the second";
}

TEST_F(OneShotAtATime, AWinningLastShotFiredAsSoonAsAllowedWins) {
  // Two shots: the first pops the big group (25 reds of 27), the second the pair (3 more).
  WriteLevel(1, kLongWaveLevel, R"("27 Red")", 2, R"("Red")");
  Start(1);
  ASSERT_TRUE(FireAsSoonAsAllowedInto(5, 2));
  ASSERT_TRUE(FireAsSoonAsAllowedInto(2, 8));
  ASSERT_TRUE(app_.RunUntil([&] { return logic().GameWon || logic().GameLost; }, 4.0));
  EXPECT_TRUE(logic().GameWon);
  EXPECT_EQ(VerdictTime("out of shots"), -1);
  EXPECT_EQ(VerdictCount(), 1u);
}

TEST_F(OneShotAtATime, NoVerdictWhileTheLastShotIsInTheAir) {
  // As if the input had been given back early: the last shot is fired at the pair just before
  // the first shot's wave ends, and that wave's end looks at the goals while it flies.
  WriteLevel(1, kLongWaveLevel, R"("27 Red")", 2, R"("Red")");
  Start(1);
  ASSERT_TRUE(FireAsSoonAsAllowedInto(5, 2));
  auto groupLeft = [&] {
    int n = 0;
    for (int r = 1; r <= 4; ++r) {
      for (int c = 0; c < 6; ++c) n += level().GetTile(r, c) ? 1 : 0;
    }
    return n;
  };
  ASSERT_TRUE(app_.RunUntil([&] { return groupLeft() <= 3 && bubbles().CurrentBubble(); }, 2.0));
  field().IsInputLocked = false;
  Bubble* last = bubbles().CurrentBubble();
  Vec2 pair = SlotPosition(2, 8);
  Vec2 s = shooter().transform().position().xy();
  TouchAlong(std::atan2(pair.y - s.y, pair.x - s.x) * kRad2Deg);
  ASSERT_TRUE(last->IsShooting());
  bool verdictInFlight = false;
  app_.RunUntil([&] {
    verdictInFlight = verdictInFlight || (last->IsShooting() && VerdictCount() > 0);
    return !last->IsShooting();
  }, 3.0);
  EXPECT_EQ(groupLeft(), 0) << "the wave ended during the flight";
  EXPECT_FALSE(verdictInFlight);
  ASSERT_TRUE(app_.RunUntil([&] { return logic().GameWon || logic().GameLost; }, 4.0));
  EXPECT_TRUE(logic().GameWon) << "the last shot took the pair once it landed";
  EXPECT_EQ(VerdictCount(), 1u);
}

}  // namespace
}  // namespace bg::testing_play
