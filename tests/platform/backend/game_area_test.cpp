// Which part of a window the game takes at each screen shape, and how a window point becomes a
// game point once the area and the safe-area insets are chosen.
#include "platform/backend/game_area.h"

#include <gtest/gtest.h>

namespace bg {
namespace {

TEST(GameAreaTest, TakesTheWholeScreenFromTabletToTallPhoneAndCentresBeyond) {
  struct Case {
    const char* shape;
    int width, height;
    IntRect area;
    bool backdrop;
  };
  const Case cases[] = {
      {"4:3 tablet", 768, 1024, {0, 0, 768, 1024}, false},
      {"16:9 phone", 1080, 1920, {0, 0, 1080, 1920}, false},
      {"19.5:9 phone", 390, 844, {0, 0, 390, 844}, false},
      {"20:9 phone", 1080, 2400, {0, 0, 1080, 2400}, false},
      {"21:9 phone", 1080, 2520, {0, 0, 1080, 2520}, false},
      {"taller than 21:9", 1080, 2700, {0, 90, 1080, 2520}, true},
      {"square", 1024, 1024, {128, 0, 768, 1024}, true},
      {"landscape phone", 844, 390, {312, 0, 219, 390}, true},
      {"landscape desktop", 1920, 1080, {656, 0, 608, 1080}, true},
      {"no size yet", 0, 0, {0, 0, 1, 1}, false},
  };
  for (const Case& c : cases) {
    GameArea a = GameArea::Choose(c.width, c.height);
    EXPECT_EQ(a.area, c.area) << c.shape << ": " << a.area.x << "," << a.area.y << " " << a.area.width << "x"
                              << a.area.height;
    EXPECT_EQ(a.backdrop, c.backdrop) << c.shape;
  }
}

TEST(GameAreaTest, InsetsCountOnlyWhereTheyReachIntoTheArea) {
  // A notch phone: the game runs under the notch and keeps its bars clear of it.
  EXPECT_EQ(GameArea::Choose(390, 844, {47, 34}).insets, (SafeInsets{47, 34}));
  // Taller than 21:9: the backdrop above and below (90 pixels) takes the first of the insets.
  EXPECT_EQ(GameArea::Choose(1080, 2700, {47, 120}).insets, (SafeInsets{0, 30}));
  // Nonsense insets never eat the screen: negative ones are none, huge ones a quarter at most.
  EXPECT_EQ(GameArea::Choose(400, 800, {-20, 5000}).insets, (SafeInsets{0, 200}));
}

TEST(GameAreaTest, OutputPointsBecomeGamePointsFromTheAreasBottomLeft) {
  GameArea landscape = GameArea::Choose(1920, 1080);  // the game at 656..1264
  EXPECT_EQ(landscape.ToGame({656, 1080}), (Vec2{0, 0}));
  EXPECT_EQ(landscape.ToGame({1264, 0}), (Vec2{608, 1080}));
  EXPECT_EQ(landscape.ToGame({960, 540}), (Vec2{304, 540}));
  Vec2 onBackdrop = landscape.ToGame({100, 540});
  EXPECT_LT(onBackdrop.x, 0) << "a tap on the backdrop lands outside the game";
  GameArea tall = GameArea::Choose(1080, 2700);  // 90 pixels of backdrop above and below
  EXPECT_EQ(tall.ToGame({0, 90}), (Vec2{0, 2520}));
  EXPECT_EQ(tall.ToGame({0, 2610}), (Vec2{0, 0}));
}

TEST(GameAreaTest, SafeAreaFlagReadsTwoPointCounts) {
  SafeInsets s;
  EXPECT_TRUE(ParseSafeInsets("47,34", s));
  EXPECT_EQ(s, (SafeInsets{47, 34}));
  EXPECT_TRUE(ParseSafeInsets("0,20.5", s));
  EXPECT_EQ(s, (SafeInsets{0, 20.5f}));
  for (const char* bad : {"", "47", "47,", "-1,3", "4,3,2", "a,b", "47,34x", "nan,1", "1,1e9"}) {
    SafeInsets kept{1, 2};
    EXPECT_FALSE(ParseSafeInsets(bad, kept)) << bad;
    EXPECT_EQ(kept, (SafeInsets{1, 2})) << bad;
  }
  EXPECT_FALSE(ParseSafeInsets(nullptr, s));
}

}  // namespace
}  // namespace bg
