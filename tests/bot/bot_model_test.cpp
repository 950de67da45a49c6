// The bot's grid model keeps its own fast copy of the grid walks; on random grids its groups and
// its falling islands are exactly the play loop's.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "bot/bot_model.h"
#include "level/grid_fixture.h"
#include "level/level_utils.h"
#include "platform/core/random.h"

namespace bg {
namespace {

using SlotSet = std::set<std::pair<int, int>>;

template <class List>
SlotSet SlotsOf(const List& list) {
  SlotSet out;
  for (const auto* b : list) out.insert({b->Row, b->Column});
  return out;
}

SlotSet SlotsOf(const bot::SlotList& list) { return SlotSet(list.begin(), list.end()); }

// A random grid of three colours, stones and holes: holes make islands, stones break groups.
test::Grid RandomGrid(Random& random) {
  const int columns = random.Range(4, 11);
  const int rows = random.Range(3, 12);
  test::Grid grid(rows, columns);
  const std::string colours = "RGB";
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns - (r & 1); ++c) {
      const int roll = random.Range(0, 10);
      if (roll < 3) continue;
      std::string code = roll == 3 ? "x" : std::string(1, colours[static_cast<size_t>(random.Range(0, 3))]);
      if (roll == 9) code += "i";
      grid.Put(r, c, code);
    }
  }
  return grid;
}

TEST(BotModel, GroupsAndFallingIslandsAreThePlayLoops) {
  Random random(2027);
  for (int round = 0; round < 300; ++round) {
    test::Grid grid = RandomGrid(random);
    const bot::Model model = bot::Capture(grid.level, nullptr);
    SCOPED_TRACE("round " + std::to_string(round) + "\n" + grid.level.ToString());

    for (int r = 0; r < grid.level.Rows; ++r) {
      for (int c = 0; c < grid.level.WidthOfRow(r); ++c) {
        Bubble* b = grid.level.GetTile(r, c);
        ColorBubble* colour = b ? b->AsColor() : nullptr;
        if (!colour) continue;
        EXPECT_EQ(SlotsOf(model.Group(r, c, ToIndex(colour->Type))),
                  SlotsOf(LevelUtils::GetMatches(grid.level, *colour)))
            << "group at (" << r << ", " << c << ")";
      }
    }

    const std::vector<BubbleList> played = LevelUtils::FindFloatingIslands(grid.level);
    const std::vector<bot::SlotList> modelled = model.FloatingIslands();
    ASSERT_EQ(modelled.size(), played.size());
    for (size_t i = 0; i < played.size(); ++i) EXPECT_EQ(SlotsOf(modelled[i]), SlotsOf(played[i])) << "island " << i;
  }
}

}  // namespace
}  // namespace bg
