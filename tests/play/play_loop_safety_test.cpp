// Situations the play loop must come out of with the game still playable: a shot touching a
// bubble outside the grid, a landing with no free slot, a second destroy of the same bubble.

#include "play_fixture.h"

namespace bg::testing_play {
namespace {

constexpr const char* kIrons = "ir ir ir ir ir ir ir ir ir ir";

class PlayLoopSafety : public PlayFixture {};

TEST_F(PlayLoopSafety, AShotTouchingTheWaitingNextBubbleFliesOn) {
  WriteLevel(1, {kIrons, " R B R B R B R B R"}, R"("99 Red")", 10, R"("Red", "Blue")");
  Start(1);
  Bubble* shot = bubbles().CurrentBubble();
  Bubble* next = bubbles().SecondaryBubble();
  TouchAlong(90);
  ASSERT_TRUE(shot->IsShooting());
  // As the contact of the two triggers would: the waiting bubble stops the shot.
  next->Stop(nullptr);  // (not in flight: nothing)
  shot->Stop(next);
  EXPECT_TRUE(shot->IsShooting()) << "not a grid bubble: the flight goes on";
  EXPECT_TRUE(app_.RunUntil([&] { return !shot->IsShooting(); }, 3.0));
  EXPECT_EQ(level().GetTile(shot->Row, shot->Column), shot);
  EXPECT_TRUE(Settle());
}

TEST_F(PlayLoopSafety, ALandingWithNoFreeSlotDropsTheShotAndTheGameGoesOn) {
  WriteLevel(1, {kIrons, " ir ir ir ir ir ir ir ir ir", kIrons}, R"("99 Red")", 10, R"("Red")");
  Start(1);
  Bubble* shot = bubbles().CurrentBubble();
  const int left = bubbles().NumBubblesLeft;
  field().LockInput();  // as the shot does
  shot->Shoot({0, 1});
  // A stop against (1, 4), whose slot and neighbours are all taken.
  logic().HandleMatches(shot, 1, 4);
  EXPECT_FALSE(shot->IsShooting());
  EXPECT_NE(level().GetTile(shot->Row, shot->Column), shot);
  EXPECT_TRUE(Settle()) << "the input comes back";
  EXPECT_EQ(bubbles().NumBubblesLeft, left);
  EXPECT_EQ(Score(), 0);
}

TEST_F(PlayLoopSafety, DestroyingABubbleTwiceScoresItOnce) {
  WriteLevel(1, {kIrons, " R B R B R B R B R"}, R"("99 Red")", 10, R"("Red", "Blue")");
  Start(1);
  ASSERT_NE(ShootInto(2, 8), nullptr);  // a shot first: waves are ordered around it
  ASSERT_TRUE(Settle());
  const int before = Score();
  Bubble* b = level().GetTile(1, 0);
  logic().DestroyBubble(b, true);
  logic().DestroyBubble(b, true);
  EXPECT_EQ(level().GetTile(1, 0), nullptr);
  EXPECT_EQ(Score(), before + 10);
  // A wave that still lists it (it was ordered before the first destroy) passes over it.
  Bubble* c = level().GetTile(1, 2);
  logic().DestroyTiles({c, level().GetTile(1, 4)}, false, true);
  logic().DestroyBubble(c, true);
  app_.RunFor(0.3);
  EXPECT_EQ(Score(), before + 30);
  EXPECT_EQ(level().GetTile(1, 4), nullptr);
}

}  // namespace
}  // namespace bg::testing_play
