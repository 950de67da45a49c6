#include "play_fixture.h"

namespace bg::testing_play {
namespace {

class PlaySmoke : public PlayFixture {};

TEST_F(PlaySmoke, OneShotStraightUpIsSeatedAndTheNextShotIsAllowed) {
  Start(1);
  EXPECT_EQ(bubbles().NumBubblesLeft, 30);
  Bubble* shot = bubbles().CurrentBubble();
  ASSERT_NE(shot, nullptr);
  Aim(shooter().transform().position().xy() + Vec2(0.01f, 5));
  EXPECT_EQ(bubbles().NumBubblesLeft, 29);
  EXPECT_TRUE(WaitUntilCanShoot(5));
  EXPECT_EQ(level().GetTile(shot->Row, shot->Column) == shot || !shot->gameObject().activeInHierarchy(), true);
  std::printf("shot at %d,%d t=%f\n", shot->Row, shot->Column, Now());
}

}  // namespace
}  // namespace bg::testing_play
