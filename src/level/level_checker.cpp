/*
 * Checks one loaded level and gathers its content faults as text lines, going on after most faults
 * instead of stopping at the first. CheckLevelContent starts a fresh Checker, and CheckLevel runs
 * the steps in a fixed order. Size limits and the column minimum come first and end the check when
 * broken, because the later steps compute row widths and build a grid from those sizes. The tile
 * pass counts fish and breakable top-row bubbles, which the goal pass then uses as upper bounds.
 * The last steps lay the tiles out in a temporary Level to find groups that float, and search the
 * raw text for tabs.
 */
#include "level/level_checker.h"

#include <algorithm>
#include <memory>
#include <set>

#include "level/bubble.h"
#include "level/level.h"
#include "level/level_format.h"
#include "level/level_utils.h"

namespace bg {

namespace {

// The level each bought booster first appears in (its introduction popup shows there); from
// then on every level offers it.
struct BoosterIntro {
  PurchasableBoosterBubbleType type;
  int level;
};
// Both the booster check and BoosterIntroductionLevel read this table, so changing a level here
// moves both. A type left out of it is not checked at all and counts as introduced in level 1.
constexpr BoosterIntro kBoosterIntros[] = {
    {PurchasableBoosterBubbleType::SuperAim, 5},   {PurchasableBoosterBubbleType::RainbowBubble, 8},
    {PurchasableBoosterBubbleType::HorizontalBomb, 11}, {PurchasableBoosterBubbleType::CircleBomb, 14},
    {PurchasableBoosterBubbleType::ColorBomb, 21},
};

struct Checker {
  std::vector<std::string> faults;
  void Fault(const std::string& file, const std::string& what) { faults.push_back(file + ": " + what); }
  void CheckLevel(const std::string& file, const LevelInfo& level, std::string_view text);
};

std::string RowField(size_t r) { return "rows[" + std::to_string(r) + "]"; }

void Checker::CheckLevel(const std::string& file, const LevelInfo& level, std::string_view text) {
  // A level made in code rather than read from its file can be of any size: the checks below
  // build its grid, so sizes past what the reader takes stop here.
  const auto limit = [&](const char* field, size_t n, size_t max) {
    // A size equal to the limit passes.
    if (n <= max) return true;
    Fault(file, std::string(field) + ": " + std::to_string(n) + ", more than the limit of " + std::to_string(max));
    return false;
  };
  // In this chain limit() stands left of &&, so it still runs after an earlier failure and each
  // oversized field gets its own line.
  bool withinLimits = limit("(file)", text.size(), kMaxLevelFileBytes);
  // A negative count becomes 0 before the cast, since as size_t it would turn into a huge number
  // and be reported as too many.
  withinLimits = limit("rows", static_cast<size_t>(std::max(level.Rows, 0)), kMaxLevelRows) && withinLimits;
  withinLimits = limit("rows", level.Tiles.size(), kMaxLevelRows) && withinLimits;
  withinLimits = limit("columns", static_cast<size_t>(std::max(level.Columns, 0)), kMaxLevelColumns) && withinLimits;
  // The second condition skips the row widths when there are too many rows, so an oversized list
  // is not walked.
  for (size_t r = 0; r < level.Tiles.size() && level.Tiles.size() <= kMaxLevelRows; ++r) {
    if (limit(RowField(r).c_str(), level.Tiles[r].Tiles.size(), kMaxLevelColumns)) continue;
    withinLimits = false;
    break;  // one line is enough
  }
  withinLimits = limit("background", level.BackgroundSprite.size(), kMaxLevelText) && withinLimits;
  withinLimits = limit("colors", level.AvailableColors.size(), kMaxLevelListLength) && withinLimits;
  withinLimits = limit("goals", level.Goals.size(), kMaxLevelListLength) && withinLimits;
  if (!withinLimits) return;
  // Odd rows have one slot fewer, so 2 columns leave them one slot. With 0 columns the width below
  // would be -1, which wraps to a huge size_t.
  if (level.Columns < 2) {
    Fault(file, "columns: must be at least 2");
    return;
  }

  // Shots and stars.
  if (level.NumBubbles <= 0) Fault(file, "shots: must be at least 1");
  if (level.Star1Score <= 0) Fault(file, "stars[0]: must be positive");
  // Equal scores fail too: 100, 100, 300 does not rise.
  if (!(level.Star1Score < level.Star2Score && level.Star2Score < level.Star3Score)) {
    Fault(file, "stars: must rise (" + std::to_string(level.Star1Score) + ", " + std::to_string(level.Star2Score) +
                    ", " + std::to_string(level.Star3Score) + ")");
  }

  // An empty name is allowed and means the level names no background.
  if (!level.BackgroundSprite.empty() && !IsLevelBackground(level.BackgroundSprite)) {
    std::string names;
    for (std::string_view n : kLevelBackgrounds) names += (names.empty() ? "" : ", ") + std::string(n);
    Fault(file, "background: \"" + level.BackgroundSprite + "\" is not one of " + names);
  }

  // Colours.
  const auto& colors = level.AvailableColors;
  // The set drops repeats, so Red, Blue, Red gives 2 members against 3 listed and shows the
  // duplicate. It also serves the colour lookups for tiles and goals.
  std::set<ColorBubbleType> colorSet(colors.begin(), colors.end());
  if (colors.empty()) Fault(file, "colors: must name at least one colour");
  if (colorSet.size() != colors.size()) Fault(file, "colors: a colour is listed twice");
  const int numColors = static_cast<int>(colors.size());

  // Rows: exact widths (extra tiles would be silently ignored by the game).
  for (size_t r = 0; r < level.Tiles.size(); ++r) {
    // Rows are staggered: with 11 columns, row 0 has 11 slots and row 1 has 10.
    size_t width = static_cast<size_t>(level.Columns - static_cast<int>(r % 2));
    size_t have = level.Tiles[r].Tiles.size();
    if (have != width) {
      Fault(file, RowField(r) + ": " + std::to_string(have) + " tiles, the row has " + std::to_string(width) + " slots");
    }
  }
  if (static_cast<int>(level.Tiles.size()) != level.Rows) Fault(file, "rows: count does not match the grid");

  // Tiles: random kinds within the colours, fixed colours among them; count what is there.
  int fish = 0, topRowBreakable = 0, bubbles = 0;
  for (size_t r = 0; r < level.Tiles.size(); ++r) {
    const auto& tiles = level.Tiles[r].Tiles;
    for (size_t c = 0; c < tiles.size(); ++c) {
      const TileInfo* t = tiles[c].get();
      if (!t) continue;
      ++bubbles;
      std::string at = RowField(r) + "[" + std::to_string(c) + "]";
      // The index counts from 0, so the third random kind has index 2: it faults with two colours
      // listed and passes with three.
      if (auto* rt = dynamic_cast<const RandomBubbleTileInfo*>(t); rt && ToIndex(rt->Type) >= numColors) {
        Fault(file, at + ": " + std::string(ToString(rt->Type)) + " needs more than the " + std::to_string(numColors) +
                        " colours listed");
      }
      if (auto* bt = dynamic_cast<const BubbleTileInfo*>(t); bt && !colorSet.count(bt->Type)) {
        Fault(file, at + ": " + std::string(ToString(bt->Type)) + " is not in colors");
      }
      if (dynamic_cast<const CollectableTileInfo*>(t)) ++fish;
      auto* blocker = dynamic_cast<const BlockerTileInfo*>(t);
      // In the top row every bubble but an iron one counts, other blockers and fish included. This
      // is the upper bound for a leaves goal.
      if (r == 0 && !(blocker && blocker->BubbleType == BlockerBubbleType::IronBubble)) ++topRowBreakable;
    }
  }
  if (bubbles == 0) Fault(file, "rows: the level has no bubbles");

  // Goals.
  if (level.Goals.empty()) Fault(file, "goals: a level needs at least one goal (with none it is won at once)");
  for (size_t i = 0; i < level.Goals.size(); ++i) {
    std::string at = "goals[" + std::to_string(i) + "]";
    const LevelGoal* g = level.Goals[i].get();
    // Stays 0 for a null goal or a goal type not handled below, so such a goal is reported as
    // having no positive amount.
    int amount = 0;
    if (auto* cb = dynamic_cast<const CollectBubblesGoal*>(g)) {
      amount = cb->Amount;
      if (!colorSet.count(cb->Type)) Fault(file, at + ": " + std::string(ToString(cb->Type)) + " is not in colors");
    } else if (auto* cr = dynamic_cast<const CollectRandomBubblesGoal*>(g)) {
      amount = cr->Amount;
      if (ToIndex(cr->Type) >= numColors) {
        Fault(file, at + ": " + std::string(ToString(cr->Type)) + " needs more than the " + std::to_string(numColors) +
                        " colours listed");
      }
    } else if (auto* cc = dynamic_cast<const CollectCollectablesGoal*>(g)) {
      amount = cc->Amount;
      if (amount > fish) Fault(file, at + ": asks for " + std::to_string(amount) + " fish, the level has " + std::to_string(fish));
    } else if (auto* cl = dynamic_cast<const CollectLeavesGoal*>(g)) {
      amount = cl->Amount;
      if (amount > topRowBreakable) {
        Fault(file, at + ": asks for " + std::to_string(amount) + " leaves, only " + std::to_string(topRowBreakable) +
                        " top-row bubbles can free one");
      }
    }
    if (amount <= 0) Fault(file, at + ": the amount must be positive");
  }

  // Booster plan.
  for (const auto& intro : kBoosterIntros) {
    // The plan is checked in both directions. Level 11 must offer the boosters introduced at 5, 8
    // and 11, and must not offer those of 14 and 21.
    bool expected = level.Number >= intro.level;
    if (level.IsBoosterAvailable(intro.type) != expected) {
      Fault(file, std::string("boosters: ") + std::string(ToString(intro.type)) + (expected ? " must be offered from level " : " must not be offered before level ") + std::to_string(intro.level));
    }
  }

  // Every bubble must hang from the top row when the level starts.
  Level grid(level.Rows, level.Columns);
  // The grid stores raw pointers, so this list owns the bubbles and must live until the islands
  // have been read.
  std::vector<std::unique_ptr<Bubble>> made;
  for (int r = 0; r < level.Rows; ++r) {
    // Walks the grid's own row widths, not the tile lists. GetTile returns null past the end of a
    // short row, so missing tiles count as empty slots, and surplus tiles are left out.
    for (int c = 0; c < grid.WidthOfRow(r); ++c) {
      if (!level.GetTile(r, c)) continue;
      // Each tile becomes the same blocker bubble whatever its kind, with just its position filled
      // in.
      auto b = std::make_unique<BlockerBubble>();
      b->Row = r;
      b->Column = c;
      grid.Tiles[static_cast<size_t>(r)][static_cast<size_t>(c)] = b.get();
      made.push_back(std::move(b));
    }
  }
  // One line per group, located by the group's first bubble.
  for (const BubbleList& island : LevelUtils::FindFloatingIslands(grid)) {
    const Bubble* first = island.front();
    Fault(file, RowField(static_cast<size_t>(first->Row)) + "[" + std::to_string(first->Column) + "]: a group of " +
                    std::to_string(island.size()) + " does not hang from the top row");
  }

  // The file's own text should not carry tabs (they break the row alignment authors rely on).
  if (text.find('\t') != std::string_view::npos) Fault(file, "(file): contains tab characters");
}

}  // namespace

// The match is exact, including case: "Meadow" and an empty name both give false, which is why
// CheckLevel tests for an empty name first.
bool IsLevelBackground(std::string_view name) {
  return std::find(kLevelBackgrounds.begin(), kLevelBackgrounds.end(), name) != kLevelBackgrounds.end();
}

int BoosterIntroductionLevel(PurchasableBoosterBubbleType type) {
  for (const auto& intro : kBoosterIntros) {
    if (intro.type == type) return intro.level;
  }
  return 1;
}

// An empty result means no fault was found. `text` is used just for its size and the tab search;
// the other checks read `level`.
std::vector<std::string> CheckLevelContent(const LevelInfo& level, std::string_view file, std::string_view text) {
  Checker check;
  check.CheckLevel(std::string(file), level, text);
  return check.faults;
}

}  // namespace bg
