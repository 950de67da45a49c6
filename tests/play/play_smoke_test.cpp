#include "play_fixture.h"

namespace bg::testing_play {
namespace {

class PlaySmoke : public PlayFixture {};

// The first shipped level, one shot straight up: it costs a shot, settles in the grid (or
// pops with a group) and the next shot is allowed.
TEST_F(PlaySmoke, OneShotOnTheFirstShippedLevel) {
  Start(1);
  const int shots = logic().GetLevelInfo()->NumBubbles;
  EXPECT_EQ(bubbles().NumBubblesLeft, shots);
  Bubble* shot = ShootAlong(90.5f);
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(bubbles().NumBubblesLeft, shots - 1);
  EXPECT_TRUE(level().GetTile(shot->Row, shot->Column) == shot || shot->IsBeingDestroyed);
  EXPECT_TRUE(Settle());
  EXPECT_TRUE(field().CanPlayerShoot());
}

}  // namespace
}  // namespace bg::testing_play
