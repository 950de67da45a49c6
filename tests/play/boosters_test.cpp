// Bought boosters and the energy bubble on the grid, the colour bombs and what is on screen,
// and the small effects of a landing: shakes, score numbers, praise.

#include "level/bubble_pool.h"
#include "level/object_pool.h"
#include "play/bubble_destroy_animation.h"
#include "platform/render/texture.h"
#include "platform/ui/graphic.h"
#include "play/score_text.h"
#include "play/sprite_swapper.h"
#include "play/update_visibility.h"
#include "play_fixture.h"

namespace bg::testing_play {
namespace {

constexpr const char* kIrons = "ir ir ir ir ir ir ir ir ir ir";

class Boosters : public PlayFixture {
 protected:
  int Present(int row) {
    int n = 0;
    for (int c = 0; c < level().WidthOfRow(row); ++c) n += level().GetTile(row, c) ? 1 : 0;
    return n;
  }
  static ColorBubbleType ColourOf(const Bubble* b) { return b->AsColor()->Type; }
  // Starts level 1 with the first world seed whose dealt bubbles suit the test, and runs until
  // the first shot is allowed.
  void StartDealt(const std::function<bool()>& suits) {
    for (uint64_t seed = 1; seed < 64; ++seed) {
      app_.world().random.Seed(seed);
      ASSERT_TRUE(scene_.StartLevel(1));
      app_.Step(2);
      if (suits()) break;
    }
    ASSERT_TRUE(suits()) << "no seed deals what the test needs";
    ASSERT_TRUE(WaitUntilCanShoot(1));
  }
  // Fires straight at the top-row slot (0, column) and returns the shot once it stopped.
  Bubble* ShootAtTopSlot(int column) {
    Vec2 s = shooter().transform().position().xy();
    Vec2 slot = SlotPosition(0, column);
    return ShootAlong(std::atan2(slot.y - s.y, slot.x - s.x) * kRad2Deg);
  }
};

TEST_F(Boosters, TheHorizontalBombClearsTheRowOfTheBubbleItTouches) {
  // Row 1 full of blues, row 2 a few reds hanging from them; the bomb touches a red of row 2.
  WriteLevel(1, {kIrons, " B B B B B B B B B", "R R R . . . . . . ."}, R"("99 Red")", 10, R"("Red", "Blue")");
  Start(1);
  ASSERT_TRUE(field().ApplyBooster(PurchasableBoosterBubbleType::HorizontalBomb));
  ASSERT_NE(ShootInto(3, 1), nullptr);  // under (2, 1) and (2, 2)
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Present(2), 0) << "the touched bubble's row";
  EXPECT_EQ(Present(1), 9) << "not its own row, nor the one above";
  EXPECT_EQ(Score(), 40) << "three reds and the booster itself";
}

TEST_F(Boosters, TheHorizontalBombAtTheTopBoundaryClearsTheTopRow) {
  WriteLevel(1, {"R R R R . . R R R R"}, R"("99 Red")", 10, R"("Red")");
  Start(1);
  ASSERT_TRUE(field().ApplyBooster(PurchasableBoosterBubbleType::HorizontalBomb));
  Vec2 s = shooter().transform().position().xy();
  Vec2 gap = SlotPosition(0, 4);
  Bubble* shot = ShootAlong(std::atan2(gap.y - s.y, gap.x - s.x) * kRad2Deg);
  ASSERT_NE(shot, nullptr);
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(logic().GetLevel()->Rows >= 1);
  EXPECT_EQ(Present(0), 0);
}

TEST_F(Boosters, TheRainbowOnALoneBubbleTakesItAndItself) {
  WriteLevel(1, {kIrons, " B B B . R . . . ."}, R"("99 Red")", 10, R"("Red", "Blue")");
  Start(1);
  ASSERT_TRUE(field().ApplyBooster(PurchasableBoosterBubbleType::RainbowBubble));
  Bubble* lone = level().GetTile(1, 4);
  ASSERT_NE(ShootInto(2, 4), nullptr);  // under the lone red, touching only it
  ASSERT_EQ(logic().LastTouchedBubble(), lone);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(level().GetTile(1, 4), nullptr);
  EXPECT_EQ(level().GetTile(2, 4), nullptr);
  EXPECT_EQ(Present(1), 3) << "the blues stay";
  EXPECT_EQ(Score(), 20);
}

TEST_F(Boosters, TheCircleBombAndTheEnergyBubbleTakeEverythingWithinTwoSteps) {
  for (bool energy : {false, true}) {
    SCOPED_TRACE(energy ? "energy bubble" : "circle bomb");
    WriteLevel(1, {kIrons, " B B B B B B B B B", "B B B B B B B B B B", " B B B B B B B B B"}, R"("99 Red")",
               10, R"("Blue")");
    ASSERT_TRUE(scene_.StartLevel(1));
    ASSERT_TRUE(WaitUntilCanShoot(1));
    if (energy) {
      for (int i = 0; i < 7; ++i) bubbles().FillEnergyOrb();
      bubbles().CreateEnergyBubble();
      app_.RunFor(0.25);
    } else {
      ASSERT_TRUE(field().ApplyBooster(PurchasableBoosterBubbleType::CircleBomb));
    }
    Bubble* shot = ShootInto(4, 4);
    ASSERT_NE(shot, nullptr);
    ASSERT_TRUE(Settle());
    // Two steps up from (4, 4): rows 3 and 2 around it are gone, row 1 is out of reach.
    for (auto [r, c] : {std::pair{3, 3}, {3, 4}, {2, 3}, {2, 4}, {2, 5}}) {
      EXPECT_EQ(level().GetTile(r, c), nullptr) << r << "," << c;
    }
    EXPECT_EQ(Present(1), 9);
    EXPECT_FALSE(bubbles().IsSpecialBubbleActive);
  }
}

TEST_F(Boosters, AGridColourBombTakesTheShotsColourButOnlyWhatIsOnScreen) {
  // A tall field: its top rows are above the screen, its bottom row at the middle of it.
  std::vector<std::string> rows = {"R R B B R R B B R R"};
  for (int r = 1; r < 30; ++r) rows.push_back(r % 2 ? " B B B B B B B B B" : "B B B B B B B B B B");
  rows.push_back("R R R cb B B B B B B");
  WriteLevel(1, rows, R"("99 Red")", 10, R"("Red", "Blue")");
  StartDealt([&] { return ColourOf(bubbles().CurrentBubble()) == ColorBubbleType::Red; });
  Bubble* topRed = level().GetTile(0, 0);
  ASSERT_NE(ShootInto(31, 3), nullptr);  // under the bomb at (30, 3) and a blue
  ASSERT_TRUE(Settle());
  EXPECT_FALSE(topRed->AsColor()->Visible());
  EXPECT_EQ(level().GetTile(0, 0), topRed) << "off screen: left alone";
  for (int c = 0; c < 4; ++c) EXPECT_EQ(level().GetTile(30, c), nullptr) << c;
  EXPECT_NE(level().GetTile(30, 4), nullptr);
  EXPECT_GE(SoundCount("ColorBomb"), 1);
}

TEST_F(Boosters, AGridColourBombSetOffByAShotAtTheTopBoundaryTakesThatShotsColour) {
  // Blues left, reds right, and between them a gap, a bomb and a colour bomb. The first shot
  // hangs harmlessly under the iron; the second, of the other colour, goes up the gap to the
  // top boundary beside the bomb, whose blast sets off the colour bomb.
  WriteLevel(1, {"B B B . . bm cb R R R", " ir . . . . . . . ."}, R"("99 Red")", 10, R"("Red", "Blue")");
  StartDealt([&] {
    return bubbles().SecondaryBubble() &&
           ColourOf(bubbles().CurrentBubble()) != ColourOf(bubbles().SecondaryBubble());
  });
  const ColorBubbleType second = ColourOf(bubbles().SecondaryBubble());
  ASSERT_NE(ShootInto(2, 0), nullptr);  // under the iron, touching nothing else
  ASSERT_TRUE(Settle());
  ASSERT_EQ(ColourOf(bubbles().CurrentBubble()), second);
  Bubble* shot = ShootAtTopSlot(4);
  ASSERT_NE(shot, nullptr);
  ASSERT_TRUE(logic().DidBubbleCollideWithTop());
  ASSERT_EQ(shot->Column, 4) << "beside the bomb";
  ASSERT_TRUE(Settle());
  EXPECT_EQ(level().GetTile(0, 6), nullptr) << "the colour bomb went off";
  const bool redShot = second == ColorBubbleType::Red;
  for (int c : {0, 1, 2}) EXPECT_EQ(level().GetTile(0, c) == nullptr, !redShot) << "blue " << c;
  for (int c : {7, 8, 9}) EXPECT_EQ(level().GetTile(0, c) == nullptr, redShot) << "red " << c;
}

struct TopBoundaryBoosterCase {
  PurchasableBoosterBubbleType type;
  const char* name;
};

class BoughtBoosterAtTheTopBoundary : public Boosters,
                                      public ::testing::WithParamInterface<TopBoundaryBoosterCase> {};

TEST_P(BoughtBoosterAtTheTopBoundary, RightOfEveryTopRowBubbleItActsOnTheNearestOne) {
  // Reds at the left, a blue pair next; the booster is seated far right of them.
  WriteLevel(1, {"R R B B . . . . . .", " R . . . . . . . ."}, R"("99 Red")", 10, R"("Red", "Blue")");
  Start(1);
  ASSERT_TRUE(field().ApplyBooster(GetParam().type));
  int returned = 0;
  Connection c = field().BoosterReturned.Connect([&](PurchasableBoosterBubbleType) { ++returned; });
  Bubble* shot = ShootAtTopSlot(7);
  ASSERT_NE(shot, nullptr);
  ASSERT_TRUE(logic().DidBubbleCollideWithTop());
  ASSERT_GT(shot->Column, 3);
  ASSERT_TRUE(Settle());
  // The blue at (0, 3) is the nearest: both take the blues and leave the reds.
  EXPECT_EQ(level().GetTile(0, 2), nullptr);
  EXPECT_EQ(level().GetTile(0, 3), nullptr);
  EXPECT_NE(level().GetTile(0, 0), nullptr);
  EXPECT_NE(level().GetTile(1, 0), nullptr);
  EXPECT_EQ(Present(0), 2);
  EXPECT_EQ(Score(), 30) << "two blues and the booster";
  EXPECT_EQ(returned, 0);
}

TEST_P(BoughtBoosterAtTheTopBoundary, AloneInTheTopRowItGoesBackToTheStock) {
  // Nothing left in the top row (what is left below has yet to drop).
  WriteLevel(1, {". . . . . . . . . .", " R B . . . . . B R"}, R"("99 Red")", 10, R"("Red", "Blue")");
  Start(1);
  Bubble* waiting = bubbles().PrimaryBubble();
  const int shotsLeft = bubbles().NumBubblesLeft;
  ASSERT_TRUE(field().ApplyBooster(GetParam().type));
  std::vector<PurchasableBoosterBubbleType> returned;
  Connection c = field().BoosterReturned.Connect([&](PurchasableBoosterBubbleType t) { returned.push_back(t); });
  Bubble* shot = ShootAtTopSlot(5);
  ASSERT_NE(shot, nullptr);
  ASSERT_TRUE(logic().DidBubbleCollideWithTop());
  ASSERT_TRUE(Settle());
  EXPECT_EQ(returned, std::vector<PurchasableBoosterBubbleType>{GetParam().type});
  EXPECT_EQ(Present(0), 0) << "the booster left the grid";
  EXPECT_EQ(Score(), 0);
  EXPECT_FALSE(bubbles().IsSpecialBubbleActive);
  EXPECT_EQ(bubbles().CurrentBubble(), waiting) << "the bubble behind it is back at the shooter";
  EXPECT_EQ(bubbles().NumBubblesLeft, shotsLeft);
}

INSTANTIATE_TEST_SUITE_P(Boosters, BoughtBoosterAtTheTopBoundary,
                         ::testing::Values(TopBoundaryBoosterCase{PurchasableBoosterBubbleType::RainbowBubble, "Rainbow"},
                                           TopBoundaryBoosterCase{PurchasableBoosterBubbleType::ColorBomb, "ColourBomb"}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(Boosters, ALandingShakesTheBodyAndTheCoverTogetherButNotTwoColumnsAway) {
  WriteLevel(1, {kIrons, " Bi B B B B B B B B"}, R"("99 Red")", 10, R"("Red", "Blue")");
  Start(1);
  Bubble* covered = level().GetTile(1, 0);
  Bubble* far = level().GetTile(1, 3);
  Transform& body = covered->transform().GetChild(0);
  Transform& cover = covered->transform().GetChild(1);
  Vec3 farBody = far->transform().GetChild(0).position();
  ASSERT_NE(ShootInto(2, 1), nullptr);  // row below, column 1: (1, 0) and (1, 1) shake
  app_.RunFor(0.1);
  EXPECT_GT(Vec3::Distance(body.position(), covered->Position()), 1e-4);
  EXPECT_NEAR(Vec3::Distance(body.position(), covered->Position()),
              Vec3::Distance(cover.position(), covered->Position()), 1e-4);
  EXPECT_EQ(far->transform().GetChild(0).position(), farBody);
  app_.RunFor(0.4);
  EXPECT_NEAR(Vec3::Distance(body.position(), covered->Position()), 0, 1e-4) << "back where it was";
  ASSERT_TRUE(Settle());
}

TEST_F(Boosters, AScoreNumberShowsTheBubbleScoreAndIsBackInItsPoolAfterOnePointTwoSeconds) {
  WriteLevel(1, {kIrons, " R R . . . . . . ."}, R"("99 Red")", 10, R"("Red")");
  Start(1);
  ObjectPool& pool = *field().ScoreTextPool;
  const size_t queued = pool.QueuedCount();
  ASSERT_NE(ShootInto(2, 1), nullptr);
  ASSERT_TRUE(app_.RunUntil([&] { return pool.QueuedCount() == queued - 3; }, 1));
  std::vector<ScoreText*> shown;
  pool.gameObject().GetComponentsInChildren(shown);
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0]->Shown(), "10");
  const double first = Now();
  ASSERT_TRUE(app_.RunUntil([&] { return pool.QueuedCount() == queued; }, 2));
  EXPECT_NEAR(Now() - first, 1.2 + 0.1, 0.12) << "1 s shown, 0.2 s fading; the three came 0.05 s apart";
}

TEST(SpriteSwapper, TogglesBetweenItsTwoPictures) {
  HeadlessApp app;
  GameObject& o = app.world().CreateObject("Toggle");
  auto& image = o.AddComponent<Image>();
  auto& swapper = o.AddComponent<SpriteSwapper>();
  auto on = std::make_shared<Texture>(2, 2), off = std::make_shared<Texture>(2, 2);
  swapper.enabledSprite = Sprite::FromTexture(on);
  swapper.disabledSprite = Sprite::FromTexture(off);
  swapper.SetEnabled(true);
  EXPECT_EQ(image.sprite.texture, swapper.enabledSprite.texture);
  swapper.SwapSprite();
  EXPECT_EQ(image.sprite.texture, swapper.disabledSprite.texture);
  swapper.SwapSprite();
  EXPECT_EQ(image.sprite.texture, swapper.enabledSprite.texture);
  swapper.SetEnabled(false);
  EXPECT_FALSE(swapper.ShowsEnabled());
}

TEST(PraiseBanner, StepsGoZeroToFourThenOneToFour) {
  HeadlessApp app;
  auto& banner = app.world().CreateObject("Banner").AddComponent<BubbleDestroyAnimation>();
  std::vector<int> steps;
  for (int i = 0; i < 10; ++i) {
    banner.ApplyFallingEffect();
    steps.push_back(banner.LastStep());
  }
  EXPECT_EQ(steps, (std::vector<int>{0, 1, 2, 3, 4, 1, 2, 3, 4, 1}));
}

TEST_F(Boosters, ABigGroupThatDropsBubblesEarnsThePraiseASecondLater) {
  // Six reds (with the shot) hold a blue below them: it drops, and the praise follows 1 s after
  // the destroy request.
  WriteLevel(1, {kIrons, " R R R R R . . . .", ". . . B . . . . . ."}, R"("99 Red")", 10, R"("Red", "Blue")");
  StartDealt([&] { return ColourOf(bubbles().CurrentBubble()) == ColorBubbleType::Red; });
  ASSERT_NE(ShootInto(1, 5), nullptr);  // beside (1, 4): the six reds pop, the blue drops
  const double t0 = Now();
  ASSERT_TRUE(app_.RunUntil([&] { return scene_.praise->LastStep() == 0; }, 2));
  EXPECT_NEAR(Now() - t0, 0.05 + 1.0, 0.03) << "the praise timer starts at the first destroy request";
  ASSERT_TRUE(Settle());
}

}  // namespace
}  // namespace bg::testing_play
