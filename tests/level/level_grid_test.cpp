// The grid model and its neighbourhood walks.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "grid_fixture.h"
#include "level/level_utils.h"
#include "platform/storage/preferences.h"

namespace bg {
namespace {

using test::Grid;
using test::Slots;

TEST(LevelGrid, NewGridHasRowsOfAlternatingWidthAndASpareRow) {
  Level level(3, 4);
  ASSERT_EQ(level.Tiles.size(), 4u);
  EXPECT_EQ(level.Tiles[0].size(), 4u);
  EXPECT_EQ(level.Tiles[1].size(), 3u);
  EXPECT_EQ(level.Tiles[2].size(), 4u);
  EXPECT_EQ(level.Tiles[3].size(), 4u);  // the spare row is always full width
  EXPECT_EQ(level.Rows, 3);
  EXPECT_EQ(level.ToString(), "OOOO\nOOO\nOOOO\nOOOO\n");
  EXPECT_EQ(level.GetGround(), -1);
}

TEST(LevelGrid, GetTileAndIsValidTileBounds) {
  Grid g(4, {"R R R R", " R R R", "R R R R"});
  struct Case {
    int row, column;
    bool tile, valid;
  } cases[] = {
      {0, 3, true, true},    // last slot of an even row
      {1, 3, false, false},  // odd rows are one shorter
      {1, 2, true, true},
      {3, 0, false, true},   // the spare row exists but is outside the grid
      {-1, 0, false, true},  // IsValidTile looks at the column only
      {-5, 0, false, true},
      {0, -1, false, false},
      {2, 4, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.row << "," << c.column << ")");
    EXPECT_EQ(g.level.GetTile(c.row, c.column) != nullptr, c.tile);
    EXPECT_EQ(g.level.IsValidTile(c.row, c.column), c.valid);
  }
}

TEST(LevelGrid, AddBottomRowTakesInTheSpareRowFirst) {
  Level level(3, 4);
  level.AddBottomRow();
  EXPECT_EQ(level.Rows, 5);
  EXPECT_EQ(level.Tiles.size(), 5u);
  level.AddBottomRow();
  EXPECT_EQ(level.Rows, 6);
  EXPECT_EQ(level.Tiles[5].size(), 4u);  // appended rows are full width whatever their parity
}

TEST(LevelGrid, GroundIsTheLowestOccupiedGridRow) {
  Grid g(4, {"R R . .", " . . .", ". B . ."});
  EXPECT_EQ(g.level.GetGround(), 2);
  g.Put(3, 0, "R");  // in the spare row: not part of the grid
  EXPECT_EQ(g.level.GetGround(), 2);
  EXPECT_EQ(g.level.ToString(), "XXOO\nOOO\nOXOO\nXOOO\n");
}

TEST(LevelUtils, NeighbourSlotsFollowRowParity) {
  using P = std::pair<int, int>;
  auto even = LevelUtils::NeighbourSlots(4, 5);
  EXPECT_EQ(std::vector<P>(even.begin(), even.end()),
            (std::vector<P>{{3, 4}, {3, 5}, {4, 4}, {4, 6}, {5, 4}, {5, 5}}));
  auto odd = LevelUtils::NeighbourSlots(3, 5);
  EXPECT_EQ(std::vector<P>(odd.begin(), odd.end()),
            (std::vector<P>{{2, 5}, {2, 6}, {3, 4}, {3, 6}, {4, 5}, {4, 6}}));
}

TEST(LevelUtils, GetNeighboursInTableOrderSkippingOffGrid) {
  Grid g(4, {"R B G Y", " R B G", "R B G Y"});
  EXPECT_EQ(Grid::Slots(LevelUtils::GetNeighbours(g.level, *g.At(0, 0))), (Slots{"(0,1)", "(1,0)"}));
  EXPECT_EQ(Grid::Slots(LevelUtils::GetNeighbours(g.level, *g.At(1, 1))),
            (Slots{"(0,1)", "(0,2)", "(1,0)", "(1,2)", "(2,1)", "(2,2)"}));
  // (1,2) is the last slot of an odd row: (1,3) does not exist.
  EXPECT_EQ(Grid::Slots(LevelUtils::GetNeighbours(g.level, *g.At(1, 2))),
            (Slots{"(0,2)", "(0,3)", "(1,1)", "(2,2)", "(2,3)"}));
}

TEST(LevelUtils, NeighboursInRadiusKeepTheirGrowthOrder) {
  Grid g(4, {"R R R R", " R R R", "R R R R", " R R R"});
  EXPECT_EQ(Grid::Slots(LevelUtils::GetNeighboursInRadius(g.level, *g.At(1, 1))),
            (Slots{"(1,1)", "(0,1)", "(0,2)", "(1,0)", "(1,2)", "(2,1)", "(2,2)"}));
  EXPECT_EQ(Grid::Slots(LevelUtils::GetNeighboursInRadius(g.level, *g.At(1, 1), 1)),
            Grid::Slots(LevelUtils::GetNeighboursInRadius(g.level, *g.At(1, 1))));
  EXPECT_EQ(Grid::Slots(LevelUtils::GetNeighboursInRadius(g.level, *g.At(1, 1), 2)),
            (Slots{"(1,1)", "(0,1)", "(0,2)", "(1,0)", "(1,2)", "(2,1)", "(2,2)", "(0,0)", "(0,3)", "(2,0)",
                   "(2,3)", "(3,0)", "(3,1)", "(3,2)"}));
}

// A full grid, so that every slot the ring visits is reported.
Grid FullGrid(int rows, int columns) {
  Grid g(rows, columns);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < g.level.WidthOfRow(r); ++c) g.Put(r, c, "R");
  }
  return g;
}

TEST(LevelUtils, GetRingVisitsTheHexRingInItsFixedOrder) {
  Grid g = FullGrid(10, 14);
  EXPECT_EQ(Grid::Slots(LevelUtils::GetRing(g.level, *g.At(4, 10), 2)),
            (Slots{"(3,8)", "(3,11)", "(5,8)", "(5,11)", "(2,9)", "(2,11)", "(6,9)", "(6,11)", "(6,10)", "(2,10)",
                   "(4,8)", "(4,12)"}));
  EXPECT_EQ(Grid::Slots(LevelUtils::GetRing(g.level, *g.At(5, 10), 2)),
            (Slots{"(4,9)", "(4,12)", "(6,9)", "(6,12)", "(3,9)", "(3,11)", "(7,9)", "(7,11)", "(7,10)", "(3,10)",
                   "(5,8)", "(5,12)"}));
  EXPECT_EQ(Grid::Slots(LevelUtils::GetRing(g.level, *g.At(4, 10), 0)), (Slots{"(4,10)"}));
  // Radius 1 is the six neighbours (in the ring's own order).
  auto ring1 = Grid::Slots(LevelUtils::GetRing(g.level, *g.At(5, 3), 1));
  auto near = Grid::Slots(LevelUtils::GetNeighbours(g.level, *g.At(5, 3)));
  std::sort(ring1.begin(), ring1.end());
  std::sort(near.begin(), near.end());
  EXPECT_EQ(ring1, near);
}

TEST(LevelUtils, RingsAroundABubbleCoverTheGridOnceEach) {
  // Every occupied slot is at exactly one distance: the rings partition the grid.
  Grid g = FullGrid(9, 8);
  for (auto [r, c] : {std::pair{0, 0}, std::pair{4, 3}, std::pair{3, 6}, std::pair{8, 7}}) {
    std::vector<Bubble*> seen;
    for (int radius = 0; radius < 20; ++radius) {
      auto ring = LevelUtils::GetRing(g.level, *g.At(r, c), radius);
      seen.insert(seen.end(), ring.begin(), ring.end());
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << "a slot on two rings";
    EXPECT_EQ(seen.size(), 9u / 2 * 15 + 8) << "centre (" << r << "," << c << ")";
  }
}

TEST(LevelUtils, GetMatchesIsDepthFirstFromTheShot) {
  Grid g(4, {"R R B .", " R Ri B", "B R . .", " x R ."});
  // Each bubble goes on to its first unmatched same-colour neighbour in table order.
  EXPECT_EQ(Grid::Slots(LevelUtils::GetMatches(g.level, *g.ColorAt(0, 0))),
            (Slots{"(0,0)", "(0,1)", "(1,0)", "(1,1)", "(2,1)", "(3,1)"}));
  EXPECT_EQ(Grid::Slots(LevelUtils::GetMatches(g.level, *g.ColorAt(3, 1))),
            (Slots{"(3,1)", "(2,1)", "(1,0)", "(0,0)", "(0,1)", "(1,1)"}));
  // A lone bubble is a group of one.
  EXPECT_EQ(Grid::Slots(LevelUtils::GetMatches(g.level, *g.ColorAt(2, 0))), (Slots{"(2,0)"}));
  // Other kinds never match and are never crossed.
  Grid stone(3, {"R x R"});
  EXPECT_EQ(Grid::Slots(LevelUtils::GetMatches(stone.level, *stone.ColorAt(0, 0))), (Slots{"(0,0)"}));
  // Ice plays no part: the covered red bubble still joins its red neighbour.
  Grid pair(3, {"R Ri B"});
  EXPECT_EQ(Grid::Slots(LevelUtils::GetMatches(pair.level, *pair.ColorAt(0, 0))), (Slots{"(0,0)", "(0,1)"}));
}

// The walk as first written (recursive), kept here to pin its order on grids of every shape.
void ReferenceMatches(const Level& level, ColorBubble& b, std::vector<ColorBubble*>& matched) {
  std::vector<ColorBubble*> same;
  for (auto [r, c] : LevelUtils::NeighbourSlots(b.Row, b.Column)) {
    Bubble* n = level.GetTile(r, c);
    ColorBubble* cb = n ? n->AsColor() : nullptr;
    if (cb && cb->Type == b.Type) same.push_back(cb);
  }
  if (same.empty()) return;
  matched.push_back(&b);
  for (ColorBubble* n : same) {
    if (std::find(matched.begin(), matched.end(), n) == matched.end()) {
      ReferenceMatches(level, *n, matched);
    }
  }
}

TEST(LevelUtils, GetMatchesKeepsItsOrderOnRandomGrids) {
  std::mt19937 random(7);
  for (int trial = 0; trial < 200; ++trial) {
    const int rows = 2 + trial % 11, columns = 3 + trial % 7;
    Grid g(rows, columns);
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < g.level.Columns - (r % 2); ++c) {
        const int pick = static_cast<int>(random() % 5);
        if (pick < 3) g.Put(r, c, std::string(1, "RBG"[pick]));
        if (pick == 3) g.Put(r, c, "x");
      }
    }
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < g.level.Columns - (r % 2); ++c) {
        ColorBubble* start = g.At(r, c) ? g.ColorAt(r, c) : nullptr;
        if (!start) continue;
        std::vector<ColorBubble*> expected;
        ReferenceMatches(g.level, *start, expected);
        if (expected.empty()) expected.push_back(start);
        ASSERT_EQ(Grid::Slots(LevelUtils::GetMatches(g.level, *start)), Grid::Slots(expected))
            << "trial " << trial << " from (" << r << "," << c << ")\n" << g.level.ToString();
      }
    }
  }
}

// A one-colour grid far larger than any level: the walk must not run out of stack.
TEST(LevelUtils, GetMatchesWalksAVeryLargeGroup) {
  constexpr int kRows = 2000, kColumns = 150;
  Grid g(kRows, kColumns);
  size_t placed = 0;
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns - (r % 2); ++c, ++placed) g.Put(r, c, "R");
  }
  const ColorBubbleList group = LevelUtils::GetMatches(g.level, *g.ColorAt(0, 0));
  ASSERT_EQ(group.size(), placed);
  EXPECT_EQ(group.front(), g.ColorAt(0, 0));
  EXPECT_EQ(group[1], g.ColorAt(0, 1));
}

TEST(LevelUtils, FloatingIslandsAreTheGroupsOffTheTopRow) {
  Grid g(4, {"R R . .", " B . .", ". . . G", " . Y Y", ". . . ."});
  g.Put(5, 1, "K");  // the spare row is walked too, and its bubble has no grid neighbours
  auto islands = LevelUtils::FindFloatingIslands(g.level);
  ASSERT_EQ(islands.size(), 2u);
  EXPECT_EQ(Grid::Slots(islands[0]), (Slots{"(2,3)", "(3,2)", "(3,1)"}));  // last pushed, first out
  EXPECT_EQ(Grid::Slots(islands[1]), (Slots{"(5,1)"}));

  Grid lone(4, {"R . . .", " . B .", ". . . ."});
  auto one = LevelUtils::FindFloatingIslands(lone.level);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(Grid::Slots(one[0]), (Slots{"(1,1)"}));

  Grid held(4, {". . . R", " . . B", ". . G ."});
  EXPECT_TRUE(LevelUtils::FindFloatingIslands(held.level).empty());
}

TEST(LevelUtils, EmptyNeighboursOfferRowsOutsideTheGrid) {
  Grid g(4, {"R R R R", " R . R"});
  ScreenLayoutInfo layout{1, 1, 3.6f, 1.7f};
  Preferences::SetStore(nullptr);
  auto slots = [&](int r, int c) {
    std::vector<std::string> out;
    for (const auto& e : LevelUtils::GetEmptyNeighbours(g.level, r, c, layout)) {
      out.push_back("(" + std::to_string(e.Row) + "," + std::to_string(e.Column) + ")");
    }
    return out;
  };
  // Above row 0 lies row -1 (odd, 3 wide): the caller throws those away.
  EXPECT_EQ(slots(0, 1), (Slots{"(-1,0)", "(-1,1)", "(1,1)"}));
  EXPECT_EQ(slots(0, 3), (Slots{"(-1,2)"}));
  // The slot itself comes first when free; below the last row counts as free.
  EXPECT_EQ(slots(1, 1), (Slots{"(1,1)", "(2,1)", "(2,2)"}));
  // Positions come from the slot layout.
  auto e = LevelUtils::GetEmptyNeighbours(g.level, 1, 1, layout);
  EXPECT_EQ(e[0].Position, LevelUtils::CalculatePosition(layout, 1, 1));
}

TEST(LevelUtils, CalculatePositionCentresTheGridAndShiftsOddRowsHalfABubble) {
  // W = 2, H = 2, four columns: total width 2 * 4 * 0.9 = 7.2, three rows: 2 * 3 * 0.85 = 5.1.
  ScreenLayoutInfo layout{2, 2, 7.2f, 5.1f};
  struct Case {
    int row, column;
    float x, y;
  } cases[] = {
      {0, 0, 0.9f - 3.6f, 5.1f + 10.f},             // first slot: half a pitch in from the left edge
      {0, 3, 3 * 1.8f + 0.9f - 3.6f, 5.1f + 10.f},  // last slot mirrors it
      {1, 0, 1.f + 0.9f - 3.6f, 5.1f + 10.f - 1.7f},  // odd rows: half a bubble (W / 2) right
      {-1, 0, 1.f + 0.9f - 3.6f, 5.1f + 10.f + 1.7f},  // row -1 counts as odd
  };
  for (const auto& c : cases) {
    Vec2 p = LevelUtils::CalculatePosition(layout, c.row, c.column, /*screenMiddleY=*/10.f, /*scrolledHeight=*/0.f);
    EXPECT_NEAR(p.x, c.x, 1e-5f) << c.row << "," << c.column;
    EXPECT_NEAR(p.y, c.y, 1e-5f) << c.row << "," << c.column;
  }
  // The scroll offset is read from "scrolled_height"; without a camera the middle is y = 0.
  MemoryPreferences prefs;
  Preferences::SetStore(&prefs);
  prefs.SetFloat("scrolled_height", -1.5f);
  EXPECT_NEAR(LevelUtils::CalculatePosition(layout, 0, 0).y, 5.1f - 1.5f, 1e-5f);
  Preferences::SetStore(nullptr);
}

}  // namespace
}  // namespace bg
