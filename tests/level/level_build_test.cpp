// Building shipped levels on a headless game screen: slot positions, camera, bubbles, the top
// line and the leaves, and clearing before the next build.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "level/bubble.h"
#include "level/bubble_factory.h"
#include "level/bubble_templates.h"
#include "level/covers.h"
#include "level/file_utils.h"
#include "level/level_format.h"
#include "level/level_utils.h"
#include "platform/backend/headless/headless_app.h"
#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/render/render_system.h"
#include "platform/storage/content.h"
#include "platform/storage/preferences.h"
#include "platform/core/wiring.h"
#include "play/game_logic.h"
#include "play/play_field.h"

namespace bg {
namespace {

class LevelBuild : public testing::Test {
 protected:
  void SetUp() override {
    Preferences::SetStore(&prefs_);
    // The play logic here only receives the built level: the rest of the play loop it would
    // point at is not built, and that is not a wiring fault of the game.
    oldHook_ = SetWiringFaultHook([](std::string_view) {});
    World& w = app_.world();
    w.GetSubsystem<RenderSystem>().SetScreenSize(540, 960);
    camera_ = &w.CreateObject("Main Camera").AddComponent<Camera>();
    auto pools = BubbleTemplates::BuildPools(w, nullptr, 2);
    logic_ = &w.CreateObject("GameLogic").AddComponent<GameLogic>();
    auto& factory = w.CreateObject("BubbleFactory").AddComponent<BubbleFactory>();
    factory.BubblePool = pools.bubblePool;
    factory.GameLogic = logic_;
    screen_ = &w.CreateObject("GameScreen").AddComponent<PlayField>();
    screen_->BubbleFactory = &factory;
    screen_->BubblePool = pools.bubblePool;
    screen_->FxPool = pools.fxPool;
    screen_->TopLineTemplate = BubbleTemplates::TopLine();
    screen_->GameLogic = logic_;
    screen_->MeasureTileSize();
    screen_->InitializeObjectPools();
  }
  void TearDown() override {
    SetWiringFaultHook(std::move(oldHook_));
    Preferences::SetStore(nullptr);
  }

  size_t ActiveBubbles() {
    std::vector<Bubble*> all;
    for (GameObject* root : app_.world().roots()) root->GetComponentsInChildren(all);
    return all.size();
  }

  MemoryPreferences prefs_;
  HeadlessApp app_;
  Camera* camera_ = nullptr;
  GameLogic* logic_ = nullptr;
  WiringFaultHook oldHook_;
  PlayField* screen_ = nullptr;
};

TEST_F(LevelBuild, LevelOneFillsTheScreenWidthWithItsTopRowAboveTheMiddle) {
  ASSERT_TRUE(screen_->BuildLevel(1));
  const Level& level = *screen_->level();
  ASSERT_EQ(level.Rows, 6);
  ASSERT_EQ(level.Columns, 10);
  EXPECT_FLOAT_EQ(screen_->tileWidth(), 1.f);
  EXPECT_FLOAT_EQ(screen_->totalWidth(), 9.f);     // 10 slots at 0.9 of a bubble
  EXPECT_FLOAT_EQ(screen_->totalHeight(), 5.1f);   // 6 rows at 0.85
  // Half-height: the grid's width plus 2 % across a 540 x 960 screen.
  EXPECT_NEAR(camera_->orthographicSize, 9.f * 1.02f * (960.f / 540.f) * 0.5f, 1e-4f);

  const TilePositions& pos = *screen_->tilePositions();
  ASSERT_EQ(pos.size(), 6u);
  EXPECT_EQ(pos[0].size(), 10u);
  EXPECT_EQ(pos[1].size(), 9u);
  EXPECT_NEAR(pos[0][0].x, -4.05f, 1e-5f);  // centred: half a pitch in from the left edge
  EXPECT_NEAR(pos[0][9].x, 4.05f, 1e-5f);
  EXPECT_NEAR(pos[0][0].y, 5.1f, 1e-5f);     // the grid's bottom edge sits at the screen middle
  EXPECT_NEAR(pos[1][0].x - pos[0][0].x, 0.5f, 1e-5f);  // odd rows: half a bubble to the right
  EXPECT_NEAR(pos[0][0].y - pos[1][0].y, 0.85f, 1e-5f);

  auto info = FileUtils::LoadLevel(1);
  for (int r = 0; r < level.Rows; ++r) {
    for (int c = 0; c < level.WidthOfRow(r); ++c) {
      SCOPED_TRACE(testing::Message() << "slot (" << r << "," << c << ")");
      Bubble* b = level.GetTile(r, c);
      ASSERT_TRUE(b);
      EXPECT_EQ(b->Row, r);
      EXPECT_EQ(b->Column, c);
      EXPECT_EQ(b->Position().xy(), pos[static_cast<size_t>(r)][static_cast<size_t>(c)]);
      // The layout of the free-slot search is the same as the one the bubbles were put on.
      Vec2 calc = LevelUtils::CalculatePosition(screen_->layoutInfo(), r, c);
      EXPECT_NEAR(calc.x, b->Position().x, 1e-5f);
      EXPECT_NEAR(calc.y, b->Position().y, 1e-5f);
      EXPECT_EQ(TileCode(info->GetTile(r, c)), std::string(1, "KBNGOPURWY"[ToIndex(b->AsColor()->Type)]));
    }
  }
  ASSERT_TRUE(screen_->topLine());
  EXPECT_NEAR(screen_->topLine()->transform().position().y, 5.1f + 0.6f, 1e-5f);
  EXPECT_NEAR(screen_->GetTopRowHeight(), 5.1f, 1e-5f);
  EXPECT_TRUE(screen_->leaves()->empty());  // level 1 has no leaves goal
  EXPECT_EQ(screen_->BubbleFactory->ShootingColors.size(), 3u);

  screen_->SendGameInfo();
  EXPECT_EQ(logic_->GetLevel(), screen_->level().get());
  EXPECT_EQ(logic_->GetTilePositions(), screen_->tilePositions().get());
  EXPECT_EQ(logic_->GetLeaves(), screen_->leaves().get());
  EXPECT_FLOAT_EQ(logic_->TileWidth(), 1.f);
}

TEST_F(LevelBuild, ALeavesLevelHangsALeafAboveEveryTopRowBubble) {
  ASSERT_TRUE(screen_->BuildLevel(4));
  const auto& leaves = *screen_->leaves();
  ASSERT_EQ(leaves.size(), 10u);
  float top = screen_->GetTopRowHeight();
  for (size_t c = 0; c < leaves.size(); ++c) {
    GameObject* leaf = leaves[c].get();
    ASSERT_TRUE(leaf) << c;
    EXPECT_TRUE(leaf->GetComponent<Leaf>()->FxPool);
    EXPECT_NEAR(leaf->transform().position().x, (*screen_->tilePositions())[0][c].x, 1e-5f);
    EXPECT_NEAR(leaf->transform().position().y, top + 1.f, 1e-5f);
  }
}

TEST_F(LevelBuild, ClearingGivesEverythingBackForTheNextBuild) {
  ASSERT_TRUE(screen_->BuildLevel(5));  // ice covers
  const size_t level5 = 10 + 9 + 10 + 9 + 10 + 9 + 8;
  EXPECT_EQ(ActiveBubbles(), level5);
  auto oldPositions = screen_->tilePositions();
  GameObject* oldLine = screen_->topLine();
  screen_->ClearLevel();
  app_.Step();  // the top line goes at the end of the frame
  EXPECT_EQ(ActiveBubbles(), 0u);
  std::vector<BubbleCover*> covers;
  for (GameObject* root : app_.world().roots()) root->GetComponentsInChildren(covers);
  EXPECT_TRUE(covers.empty());
  EXPECT_TRUE(oldPositions->empty());  // the list the play logic holds is emptied too
  EXPECT_TRUE(screen_->BubbleFactory->RandomizedColorBubblePools.empty());
  EXPECT_NE(screen_->topLine(), oldLine);

  ASSERT_TRUE(screen_->BuildLevel(1));
  EXPECT_EQ(ActiveBubbles(), 57u);
}

TEST_F(LevelBuild, ATallScreenGivesAHalfHeightOfTheGridWidth) {
  app_.world().GetSubsystem<RenderSystem>().SetScreenSize(500, 1000);
  ASSERT_TRUE(screen_->BuildLevel(1));
  EXPECT_NEAR(camera_->orthographicSize, screen_->totalWidth() * 1.02f, 1e-4f);
}

TEST_F(LevelBuild, LeavesOnlyOverOccupiedTopSlotsAndATopLineOverAnEmptyTopRow) {
  auto dir = std::filesystem::temp_directory_path() / ("bg_level_build_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "levels");
  auto write = [&](int n, const char* rows) {
    std::ofstream(dir / "levels" / (std::to_string(n) + ".json"))
        << R"({"number": )" << n << R"(, "columns": 4, "shots": 5, "stars": [1, 2, 3], "colors": ["Red"],
              "boosters": [], "goals": ["1 Leaves"], "rows": )" << rows << "}";
  };
  write(1, R"([". R . R", " R R R"])");
  write(2, R"([". . . .", " R R R"])");
  SetContentRoot(dir);
  ASSERT_TRUE(screen_->BuildLevel(1));
  const auto& leaves = *screen_->leaves();
  ASSERT_EQ(leaves.size(), 4u);  // one entry per column, empty where the top slot is
  EXPECT_FALSE(leaves[0]);
  EXPECT_TRUE(leaves[1]);
  EXPECT_FALSE(leaves[2]);
  EXPECT_TRUE(leaves[3]);
  screen_->ClearLevel();
  ASSERT_TRUE(screen_->BuildLevel(2));
  EXPECT_EQ(screen_->GetTopRowHeight(), 0.f);
  EXPECT_NEAR(screen_->topLine()->transform().position().y, 0.6f, 1e-6f);
  for (const auto& leaf : *screen_->leaves()) EXPECT_FALSE(leaf);
  SetContentRoot({});
  std::filesystem::remove_all(dir);
}

TEST_F(LevelBuild, AMissingLevelLeavesTheScreenWithoutOne) {
  std::vector<std::string> lines;
  auto old = Log::SetSink([&](LogLevel, std::string_view l) { lines.emplace_back(l); });
  EXPECT_FALSE(screen_->BuildLevel(999));
  Log::SetSink(old);
  EXPECT_FALSE(screen_->level());
  EXPECT_FALSE(lines.empty());
  EXPECT_EQ(ActiveBubbles(), 0u);
}

}  // namespace
}  // namespace bg
