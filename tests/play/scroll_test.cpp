// Scrolling of tall levels: a shot that adds a lowest row lifts the field a row, 0.5 s after
// the last request and in 0.1 s; emptying rows brings it down until the top row would reach
// the pivot line, where it is pinned for good.

#include "play_fixture.h"

namespace bg::testing_play {
namespace {

class Scrolling : public PlayFixture {
 protected:
  // A tall field of 24 rows of irons (nothing ever pops; shots are dealt from the level's
  // colours), its top far above the pivot line.
  void TallLevel() {
    std::vector<std::string> rows;
    for (int r = 0; r < 24; ++r) rows.push_back(r % 2 ? " ir ir ir ir ir ir ir ir ir" : "ir ir ir ir ir ir ir ir ir ir");
    WriteLevel(1, rows, R"("30 Red")", 30, R"("Red", "Blue")");
    Start(1);
  }
  float Pitch() { return logic().TileHeight() * 0.85f; }
};

TEST_F(Scrolling, ANewLowestRowLiftsTheFieldOneRowHalfASecondAfterTheLastRequest) {
  TallLevel();
  Bubble* top = level().GetTile(0, 0);
  float y0 = top->Position().y;
  float line0 = field().topLine()->transform().position().y;
  Bubble* shot = ShootInto(24, 4);
  ASSERT_NE(shot, nullptr);
  const double t0 = shotStopped_;
  // Nothing moves until 0.5 s after the shake's end (0.35 s), then the field moves in 0.1 s.
  app_.RunFor(0.8);
  EXPECT_FLOAT_EQ(top->Position().y, y0);
  double moved = TimeWhen([&] { return top->Position().y > y0; }, 1);
  EXPECT_NEAR(moved - t0, 0.85, 0.012);
  double unlocked = TimeWhen([&] { return !field().IsInputLocked; }, 1);
  EXPECT_NEAR(unlocked - t0, 0.95, 0.012);
  EXPECT_NEAR(top->Position().y, y0 + Pitch(), 1e-4);
  EXPECT_NEAR(field().topLine()->transform().position().y, line0 + Pitch(), 1e-4);
  EXPECT_NEAR(Preferences::GetFloat("scrolled_height", 0), Pitch(), 1e-4);
  EXPECT_NEAR((*logic().GetTilePositions())[0][0].y, y0 + Pitch(), 1e-4);

  // The next shot is seated at the field's new height.
  ASSERT_TRUE(Settle());
  Bubble* next = ShootInto(25, 4);
  ASSERT_NE(next, nullptr);
  app_.RunFor(0.1);  // the slide
  EXPECT_NEAR(next->Position().y, level().GetTile(24, 4)->Position().y - Pitch(), 1e-3);
  ASSERT_TRUE(Settle());
}

TEST_F(Scrolling, RowsEmptiedBringTheFieldDownUntilItIsPinnedAtThePivotLine) {
  TallLevel();
  GameScroll& scroll = *scene_.scroll;
  const float pivot = scroll.TopPivotHeight();
  Bubble* top = level().GetTile(0, 0);
  float y0 = top->Position().y;
  ASSERT_GT(y0 - 2 * Pitch(), pivot);

  scroll.ScrollLevel(-2);  // two rows fewer: down two pitches
  app_.RunFor(0.15);
  EXPECT_NEAR(top->Position().y, y0 - 2 * Pitch(), 1e-4);
  EXPECT_FALSE(scroll.IsScrollDisabled());

  // So many rows fewer that the top row would pass the pivot line: pinned on it.
  scroll.ScrollLevel(-40);
  app_.RunFor(0.15);
  EXPECT_TRUE(scroll.IsScrollDisabled());
  EXPECT_NEAR(top->Position().y, pivot, 1e-4);
  EXPECT_NEAR(level().GetTile(3, 0)->Position().y, pivot - 3 * Pitch(), 1e-4);
  EXPECT_NEAR(field().topLine()->transform().position().y, pivot + 0.6f * logic().TileHeight(), 1e-4);
  EXPECT_NEAR((*logic().GetTilePositions())[0][0].y, pivot, 1e-4);
  EXPECT_NEAR(Preferences::GetFloat("scrolled_height", 0), pivot - y0, 1e-3);

  // Pinned: a request still locks the input for half a second, then releases it; nothing moves.
  scroll.PerformScroll();
  EXPECT_TRUE(field().IsInputLocked);
  app_.RunFor(0.45);
  EXPECT_TRUE(field().IsInputLocked);
  app_.RunFor(0.1);
  EXPECT_FALSE(field().IsInputLocked);
  EXPECT_NEAR(top->Position().y, pivot, 1e-4);
}

TEST_F(Scrolling, ARequestDuringTheMoveKeepsTheInputLockedUntilItsOwnScrollEnds) {
  TallLevel();
  GameScroll& scroll = *scene_.scroll;
  scroll.PerformScroll();
  app_.RunFor(0.55);  // the first scroll is moving
  ASSERT_FALSE(scroll.IsScrollPending());
  scroll.PerformScroll();
  app_.RunFor(0.1);  // the first move ends: a newer request is waiting, so no release
  EXPECT_TRUE(field().IsInputLocked);
  ASSERT_TRUE(app_.RunUntil([&] { return !field().IsInputLocked; }, 1.0));
  EXPECT_FALSE(scroll.IsScrollPending());
}

TEST_F(Scrolling, AShortLevelIsPinnedAtItsFirstScroll) {
  WriteLevel(1, {"R B R B R B R B R B", " B R B R B R B R B"}, R"("30 Red")", 30, R"("Red", "Blue")");
  Start(1);
  const float pivot = scene_.scroll->TopPivotHeight();
  Bubble* top = level().GetTile(0, 0);
  ASSERT_LT(top->Position().y, pivot);
  ASSERT_NE(ShootAlong(90), nullptr);
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(scene_.scroll->IsScrollDisabled());
  EXPECT_NEAR(top->Position().y, pivot, 1e-4);
}

}  // namespace
}  // namespace bg::testing_play
