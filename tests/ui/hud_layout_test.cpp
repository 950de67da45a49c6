// Where the level's HUD sits: star markers kept apart on the score bar, and in the real game
// scene at three screen shapes the pause button clear of the goals, the fox clear of the next
// bubble and the top row (with its leaves) below the opaque top bar.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/game_scene.h"
#include "app/scenes.h"
#include "play/game_scroll.h"
#include "support/screenshot_session.h"
#include "ui/game_screen.h"
#include "ui/level_widgets.h"

namespace bg {
namespace {

TEST(ScoreStarsTest, MarkersKeepApartOnTheBarWhateverTheThresholds) {
  struct Case {
    int s1, s2, s3;
  };
  const Case cases[] = {
      {100, 200, 300},   // far apart: placed by score
      {630, 740, 750},   // star 2 close to star 3
      {2000, 2010, 2020},
      {300, 300, 300},   // all equal
      {0, 0, 0},         // no thresholds at all
      {0, 150, 150},
      {10, 11, 1000},    // two low ones together
  };
  const float width = 174, star = ScoreWidget::kStarWidth;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.s1) + " " + std::to_string(c.s2) + " " + std::to_string(c.s3));
    const auto x = ScoreWidget::StarOffsets(c.s1, c.s2, c.s3, width);
    EXPECT_FLOAT_EQ(x[2], width / 2 - star / 2);  // star 3 ends the bar, wholly on it
    for (int i = 0; i < 2; ++i) EXPECT_GE(x[i + 1] - x[i], star - 1e-3f) << "stars " << i + 1 << " and " << i + 2;
    EXPECT_GE(x[0], -width / 2 + star / 2);
  }
  // Level 1's thresholds on its bar: the second star is pushed off the third, which stays on.
  const auto level1 = ScoreWidget::StarOffsets(250, 460, 560, 174);
  EXPECT_FLOAT_EQ(level1[2] - level1[1], star);
  EXPECT_LE(level1[2] + star / 2, 87.f);
  // A bar too short for three apart keeps them in order and on the bar.
  const auto tight = ScoreWidget::StarOffsets(300, 300, 300, 80);
  EXPECT_LE(tight[0], tight[1]);
  EXPECT_LE(tight[1], tight[2]);
  EXPECT_GE(tight[0], -40 + star / 2);
  EXPECT_LE(tight[2], 40 - star / 2);
  // Far-apart thresholds are where their share of the third puts them (integer percent).
  const auto x = ScoreWidget::StarOffsets(100, 200, 300, 330);
  EXPECT_FLOAT_EQ(x[0], 330 * 0.33f - 165);
  EXPECT_FLOAT_EQ(x[1], 330 * 0.66f - 165);
}

// The layout check itself: each fault a player would see is named, a sound layout has none.
TEST(HudLayoutTest, FaultsAreNamed) {
  HudLayout sound;
  sound.screen = {540, 960};
  sound.topBar = {0, 848, 540, 112};
  sound.pause = {470, 875, 58, 58};
  sound.goalIcons = {{280, 884, 48, 48}, {342, 884, 48, 48}, {404, 884, 48, 48}};
  sound.stars = {{50, 860, 34, 34}, {100, 860, 34, 34}, {134, 860, 34, 34}};
  sound.scoreBar = {40, 866, 180, 22};
  sound.fox = {10, 60, 80, 90};
  sound.nextBubble = {100, 80, 50, 50};
  sound.boosterBar = {12, 0, 516, 76};
  sound.shotsBadge = {238, 80, 64, 34};
  sound.fieldTop = 840;
  sound.topRowBottom = 790;
  EXPECT_TRUE(LayoutFaults(sound).empty());

  HudLayout tallLevel = sound;  // its top row still above the screen
  tallLevel.fieldTop = 1100;
  tallLevel.topRowBottom = 1000;
  EXPECT_TRUE(LayoutFaults(tallLevel).empty());
  tallLevel.fieldTop = 950;  // or wholly under the bar
  tallLevel.topRowBottom = 850;
  EXPECT_TRUE(LayoutFaults(tallLevel).empty());

  auto faulty = [&](auto change) {
    HudLayout l = sound;
    change(l);
    return LayoutFaults(l).size();
  };
  EXPECT_EQ(faulty([](HudLayout& l) { l.goalIcons[2].x = 440; }), 1u);
  EXPECT_EQ(faulty([](HudLayout& l) { l.nextBubble.x = 70; }), 1u);
  EXPECT_EQ(faulty([](HudLayout& l) { l.stars[1].x = 60; }), 1u);   // on top of star 1
  EXPECT_EQ(faulty([](HudLayout& l) { l.stars[2].x = 200; }), 1u);  // past the end of the bar
  EXPECT_EQ(faulty([](HudLayout& l) { l.shotsBadge.y = 60; }), 1u);
  EXPECT_EQ(faulty([](HudLayout& l) { l.fieldTop = 870; }), 1u);    // a top row partly under the bar
  EXPECT_EQ(faulty([](HudLayout& l) { l.topBar.y = 900; }), 1u);    // off the top of the screen
}

// Level n at its first aim on a screen of the given size.
struct LevelOnScreen : test::GameSceneSession {
  LevelOnScreen(int level, int width, int height) {
    test::StorePlayer(level);
    test::StoreHelpSeen();
    render->SetScreenSize(width, height);
    render->SetDrawingEnabled(false);
    BuildGame();
    app.RunUntil([&] { return scene.screen->CanPlayerShoot() && !scene.play.scroll->IsBusy(); }, 5);
  }
};

bool Overlap(const Rect& a, const Rect& b) {
  return std::min(a.x + a.width, b.x + b.width) > std::max(a.x, b.x) &&
         std::min(a.y + a.height, b.y + b.height) > std::max(a.y, b.y);
}

// Level 4 fits a 9:16 screen with leaves over its top row (on 3:4 its top is out of view at
// first); level 24 is tall, with three goals
// (leaves among them) and its second and third star 20 points apart.
TEST(HudLayoutTest, TheHudFollowsTheScreenAndLeavesTheFieldInView) {
  const std::pair<int, int> sizes[] = {{540, 960}, {540, 720}, {540, 1260}};
  for (auto [width, height] : sizes) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    {
      // Level 1's second and third stars are close: both on the bar, a marker apart.
      LevelOnScreen s(1, width, height);
      const HudLayout l = MeasureHud(s.scene);
      ASSERT_EQ(l.stars.size(), 3u);
      EXPECT_TRUE(LayoutFaults(l).empty()) << LayoutFaults(l).front();
      EXPECT_LE(l.stars[2].x + l.stars[2].width, l.scoreBar.x + l.scoreBar.width + 1);
      EXPECT_GE(l.stars[2].Center().x - l.stars[1].Center().x, l.stars[1].width - 1);
    }
    {
      LevelOnScreen s(4, width, height);
      ASSERT_TRUE(s.scene.screen->CanPlayerShoot());
      const HudLayout l = MeasureHud(s.scene);
      EXPECT_TRUE(LayoutFaults(l).empty()) << LayoutFaults(l).front();
      EXPECT_NEAR(l.topBar.y + l.topBar.height, static_cast<float>(height), 1);
      EXPECT_NEAR(l.topBar.width, static_cast<float>(width), 1);
      if (height >= 960) {  // it fits below the bar: the leaves too are in view from the start
        EXPECT_LE(l.fieldTop, l.topBar.y);
        EXPECT_GT(l.fieldTop, l.topRowBottom + 50);
      }
    }
    LevelOnScreen s(24, width, height);
    ASSERT_TRUE(s.scene.screen->CanPlayerShoot());
    HudLayout l = MeasureHud(s.scene);
    ASSERT_EQ(l.goalIcons.size(), 3u);
    for (const Rect& goal : l.goalIcons) {
      EXPECT_FALSE(Overlap(l.pause, goal));
      EXPECT_TRUE(Overlap(l.topBar, goal));
    }
    EXPECT_FALSE(Overlap(l.fox, l.nextBubble));
    EXPECT_FALSE(Overlap(l.boosterBar, l.shotsBadge));
    ASSERT_EQ(l.stars.size(), 3u);
    EXPECT_GE(l.stars[2].Center().x - l.stars[1].Center().x, l.stars[1].width - 1);
    EXPECT_GT(l.topRowBottom, l.topBar.y);  // tall: its top comes into view later
    EXPECT_TRUE(LayoutFaults(l).empty()) << LayoutFaults(l).front();

    // Cleared row by row, the field comes down: its top row out of view until a scroll would
    // show some of it, then at its rest with the leaves in view.
    GameScroll& scroll = *s.scene.play.scroll;
    for (int rows = 1; rows <= 20 && !scroll.IsScrollDisabled(); ++rows) {
      scroll.ScrollLevel(-1);
      s.app.RunFor(0.3);
      l = MeasureHud(s.scene);
      EXPECT_TRUE(LayoutFaults(l).empty()) << rows << " rows down: " << LayoutFaults(l).front();
    }
    ASSERT_TRUE(scroll.IsScrollDisabled());
    EXPECT_LT(l.topRowBottom, static_cast<float>(height));
    EXPECT_LE(l.fieldTop, l.topBar.y);
    EXPECT_GT(l.fieldTop, l.topBar.y - 40);  // no wasted band under the bar
  }
}

// Every button of the level's screen and of every popup, the chest's and the wheel's close
// buttons in their corners included, inside the safe area at each shape the game supports: a
// 9:16 phone, a 3:4 tablet, a 9:21 phone, and one with a notch and a home bar.
TEST(HudLayoutTest, EveryControlOfTheScreenAndOfEachPopupIsInsideTheSafeArea) {
  struct Shape {
    int width, height;
    float top, bottom;
  };
  const Shape shapes[] = {{540, 960, 0, 0}, {720, 960, 0, 0}, {540, 1260, 0, 0}, {540, 1170, 47, 34}};
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(std::to_string(shape.width) + "x" + std::to_string(shape.height) + " insets " +
                 std::to_string(static_cast<int>(shape.top)));
    test::GameSceneSession s;
    test::StorePlayer(12);
    test::StoreHelpSeen();
    RegisterGameScenes(s.app.world());  // every popup of the game: the map's and the home's too
    s.render->SetScreenSize(shape.width, shape.height);
    s.render->SetSafeInsets(shape.top, shape.bottom);
    s.render->SetDrawingEnabled(false);
    s.BuildGame();
    ASSERT_TRUE(s.app.RunUntil([&] { return s.scene.screen->CanPlayerShoot(); }, 5));
    const std::vector<std::string> faults = SafeAreaFaults(*s.scene.screen, [&](double t) { s.app.RunFor(t); });
    EXPECT_TRUE(faults.empty()) << faults.size() << " outside, first: " << faults.front();
  }
}

}  // namespace
}  // namespace bg
