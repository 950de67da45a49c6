// The timeline of one ordinary shot on the virtual clock: the slide, the pops of the group one
// ring at a time, the drop of what hung from it, the scroll after the last request and the
// input released at its end.

#include <map>

#include "play_fixture.h"

namespace bg::testing_play {
namespace {

class ShotTimeline : public PlayFixture {
 protected:
  // First time (from the shot's contact) at which each watched condition held.
  struct Watch {
    std::string name;
    std::function<bool()> holds;
    double at = -1;
  };
  void Record(std::vector<Watch>& watches, double seconds) {
    double end = Now() + seconds;
    auto check = [&] {
      for (Watch& w : watches) {
        if (w.at < 0 && w.holds()) w.at = Now() - shotStopped_;
      }
    };
    check();
    while (Now() < end) {
      app_.Step();
      check();
    }
  }
  static double At(const std::vector<Watch>& watches, const std::string& name) {
    for (const Watch& w : watches) {
      if (w.name == name) return w.at;
    }
    return -2;
  }
};

TEST_F(ShotTimeline, GroupPopsRingByRingThenTheHangingFishDropsAndTheScrollReleasesTheInput) {
  // Every colour bubble is red, so every dealt bubble is red. The shot lands beside the two
  // reds and the fish hangs from the lower one; the irons hold the reds up.
  WriteLevel(1, {". . . . ir ir . . . .", " . . . . R . . . .", ". . . . R . . . . .", " . . . . fi . . . ."},
             R"("4 Fish")", 30, R"("Red")");
  Start(1);
  Bubble* upper = level().GetTile(1, 4);
  Bubble* lower = level().GetTile(2, 4);
  Bubble* fish = level().GetTile(3, 4);
  ASSERT_TRUE(upper && lower && fish);
  float scrolledBefore = Preferences::GetFloat("scrolled_height", 0);

  Bubble* shot = ShootInto(2, 3);
  ASSERT_NE(shot, nullptr);
  ASSERT_EQ(level().GetTile(2, 3), shot) << "the slot is taken at the contact, during the slide";
  std::vector<Watch> w = {
      {"resolved", [&] { return SoundTime("Bubble") >= 0; }},
      {"shot popped", [&] { return level().GetTile(2, 3) != shot; }},
      {"lower popped", [&] { return level().GetTile(2, 4) != lower; }},
      {"upper popped", [&] { return level().GetTile(1, 4) != upper; }},
      {"fish dropped", [&] { return level().GetTile(3, 4) != fish; }},
      {"scrolled", [&] { return Preferences::GetFloat("scrolled_height", 0) != scrolledBefore; }},
      {"unlocked", [&] { return !field().IsInputLocked; }},
  };
  Record(w, 2.0);

  // Times from the contact; one physics step of slack for the contact itself and a frame for
  // each timer.
  const double tol = 0.012;
  EXPECT_NEAR(At(w, "resolved"), 0.05, tol);
  // The shot is ring 0, the lower red ring 1, the upper red ring 2: 0.05 s apart, each
  // destroyed 0.03 s after its explode animation starts at 0.05 + 0.05k.
  EXPECT_NEAR(At(w, "shot popped"), 0.08, tol);
  EXPECT_NEAR(At(w, "lower popped"), 0.13, tol);
  EXPECT_NEAR(At(w, "upper popped"), 0.18, tol);
  EXPECT_NEAR(At(w, "fish dropped"), 0.20, tol);
  // The last scroll request is the end of the shot's shake (0.35 s); the field moves 0.5 s
  // later and the input is released when its 0.1 s move ends.
  EXPECT_NEAR(At(w, "scrolled"), 0.85, tol);
  EXPECT_NEAR(At(w, "unlocked"), 0.95, tol);
  EXPECT_EQ(Score(), 4 * 10) << "three pops and the fish, 10 each";
  EXPECT_EQ(logic().GameState.Collected(CollectableBubbleType::Fish), 1);
}

TEST_F(ShotTimeline, ATallGroupPopsWholeRingByRingHoweverFarItReaches) {
  // Thirty rows of red: the shot at the bottom completes one group that reaches thirty rings
  // out. Every bubble of it pops, in the order of the rings around the shot, 0.05 s apart.
  std::vector<std::string> rows;
  for (int r = 0; r < 30; ++r) rows.push_back(r % 2 ? " R R R R R R R R R" : "R R R R R R R R R R");
  WriteLevel(1, rows, R"("400 Red")", 30, R"("Red")");
  Start(1);
  auto left = [&] {
    int n = 0;
    for (int r = 0; r < level().Rows; ++r) {
      for (int c = 0; c < level().Columns; ++c) n += level().GetTile(r, c) ? 1 : 0;
    }
    return n;
  };
  ASSERT_EQ(left(), 285);
  Bubble* corner = level().GetTile(0, 0);  // 30 rings from the shot: among the last
  ASSERT_NE(ShootInto(30, 4), nullptr);
  std::vector<Watch> w = {
      {"near ring popped", [&] { return left() <= 286 - 3; }},  // the shot and its two neighbours
      {"top corner popped", [&] { return level().GetTile(0, 0) != corner; }},
      {"all popped", [&] { return left() == 0; }},
  };
  Record(w, 16.0);
  const double tol = 0.02;
  EXPECT_NEAR(At(w, "near ring popped"), 0.18, tol);
  EXPECT_NEAR(At(w, "all popped"), 0.08 + 285 * 0.05, tol) << left() << " bubbles of the group were left";
  EXPECT_GT(At(w, "top corner popped"), 0.08 + 270 * 0.05);
}

TEST_F(ShotTimeline, AShotThatMatchesNothingChecksTheGoalsAtOnceAndUnlocksAfterTheShake) {
  WriteLevel(1, {"R R B B R R B B R R", " B R R B B R R B B"}, R"("30 Red")", 30, R"("Red", "Blue")");
  Start(1);
  // Under the lone blue of row 1, with reds beside it: whatever its colour, at most two.
  Bubble* shot = ShootInto(2, 0);
  ASSERT_NE(shot, nullptr);
  std::vector<Watch> w = {
      {"resolved", [&] { return SoundTime("Bubble") >= 0; }},
      {"unlocked", [&] { return !field().IsInputLocked; }},
  };
  Record(w, 1.5);
  EXPECT_NEAR(At(w, "resolved"), 0.05, 0.012);
  EXPECT_NEAR(At(w, "unlocked"), 0.95, 0.012);
  EXPECT_EQ(level().GetTile(2, 0), shot);
  EXPECT_EQ(Score(), 0);
}

}  // namespace
}  // namespace bg::testing_play
