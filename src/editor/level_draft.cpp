/*
 * Turns the editor's draft, whose slots are tile code strings, into the LevelInfo that the level
 * reader and writer work on, and back. FromLevel and ToLevel are the two directions, and FromText
 * and ToText chain them with the parser and serializer, so level text is not put together by hand
 * here. The palette list is built once and doubles as the test of which codes may be painted.
 */
#include "editor/level_draft.h"

#include <algorithm>

#include "level/level_format.h"

namespace bg {

namespace {

// Each bubble is made without a cover, so TileCode gives the bare code and the cover letter is
// appended to it. The casts from int need both enums to run from 0 without gaps.
std::vector<std::string> MakePaletteCodes() {
  std::vector<std::string> codes{"."};
  const char* covers[] = {"", "i", "c"};
  for (int i = 0; i < kNumColorBubbleTypes; ++i) {
    for (const char* cover : covers) {
      codes.push_back(TileCode(std::make_unique<BubbleTileInfo>(static_cast<ColorBubbleType>(i), CoverType::None).get()) + cover);
    }
  }
  for (int i = 0; i < kNumRandomBubbleTypes; ++i) {
    for (const char* cover : covers) {
      codes.push_back(TileCode(std::make_unique<RandomBubbleTileInfo>(static_cast<RandomBubbleType>(i), CoverType::None).get()) + cover);
    }
  }
  for (const char* special : {"st", "ir", "sk", "vo", "fi", "bm", "hb", "cb"}) codes.emplace_back(special);
  return codes;
}

// At returns a reference, so the empty code needs storage that outlives the call.
const std::string kEmptyCode = ".";

}  // namespace

const std::vector<std::string>& PaletteCodes() {
  static const std::vector<std::string> codes = MakePaletteCodes();
  return codes;
}

bool IsPaletteCode(std::string_view code) {
  const auto& codes = PaletteCodes();
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// Two cases read as ".": a slot outside the grid, and one inside it whose stored row is too short.
// With 10 columns, row 1 is 9 wide, so column 9 there is outside.
const std::string& LevelDraft::At(int row, int column) const {
  if (!Inside(row, column)) return kEmptyCode;
  const auto& r = rows[static_cast<size_t>(row)];
  return static_cast<size_t>(column) < r.size() ? r[static_cast<size_t>(column)] : kEmptyCode;
}

LevelDraft LevelDraft::Empty(int columnCount, int rowCount) {
  LevelDraft d;
  d.columns = columnCount;
  d.colours = {ColorBubbleType::Red, ColorBubbleType::Blue, ColorBubbleType::Green};
  d.goals = {{10, "Red"}};
  // Width reads d.columns, which must be set before this loop.
  for (int r = 0; r < rowCount; ++r) d.rows.emplace_back(static_cast<size_t>(d.Width(r)), ".");
  return d;
}

LevelDraft LevelDraft::FromLevel(const LevelInfo& level) {
  LevelDraft d;
  d.number = level.Number;
  d.columns = level.Columns;
  d.shots = level.NumBubbles;
  d.stars = {level.Star1Score, level.Star2Score, level.Star3Score};
  d.background = level.BackgroundSprite;
  d.colours = level.AvailableColors;
  for (int i = 0; i < kNumPurchasableBoosterBubbleTypes; ++i) {
    d.boosters[static_cast<size_t>(i)] = level.IsBoosterAvailable(static_cast<PurchasableBoosterBubbleType>(i));
  }
  for (const auto& g : level.Goals) {
    const std::string line = GoalCode(*g);
    // Splits at the first space: "10 Red" gives amount 10 and target "Red". A line without a space
    // adds no goal.
    const size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    d.goals.push_back({std::stoi(line.substr(0, space)), line.substr(space + 1)});
  }
  for (size_t r = 0; r < level.Tiles.size(); ++r) {
    std::vector<std::string> row(static_cast<size_t>(d.Width(static_cast<int>(r))), ".");
    const auto& tiles = level.Tiles[r].Tiles;
    for (size_t c = 0; c < row.size() && c < tiles.size(); ++c) row[c] = TileCode(tiles[c].get());
    d.rows.push_back(std::move(row));
  }
  return d;
}

// Goals are parsed before rows and the first failure ends the work, so a bad goal hides a bad
// tile. Rows are passed on at their stored lengths.
std::unique_ptr<LevelInfo> LevelDraft::ToLevel(std::string& error) const {
  auto info = std::make_unique<LevelInfo>();
  info->Number = number;
  info->Columns = columns;
  info->Rows = Rows();
  info->NumBubbles = shots;
  info->Star1Score = stars[0];
  info->Star2Score = stars[1];
  info->Star3Score = stars[2];
  info->BackgroundSprite = background;
  info->AvailableColors = colours;
  for (int i = 0; i < kNumPurchasableBoosterBubbleTypes; ++i) {
    info->SetBoosterAvailable(static_cast<PurchasableBoosterBubbleType>(i), boosters[static_cast<size_t>(i)]);
  }
  for (size_t i = 0; i < goals.size(); ++i) {
    std::string goalError;
    auto goal = ParseGoal(goals[i].Line(), goalError);
    if (!goal) {
      // ReadFaultLine in the editor finds the goal or slot from this "goals[1]: ..." shape, so the
      // brackets and the ": " must stay.
      error = "goals[" + std::to_string(i) + "]: " + goalError;
      return nullptr;
    }
    info->Goals.push_back(std::move(goal));
  }
  for (size_t r = 0; r < rows.size(); ++r) {
    LevelRow row;
    for (size_t c = 0; c < rows[r].size(); ++c) {
      std::unique_ptr<TileInfo> tile;
      if (!ParseTileCode(rows[r][c], tile)) {
        error = "rows[" + std::to_string(r) + "][" + std::to_string(c) + "]: unknown tile code \"" + rows[r][c] + "\"";
        return nullptr;
      }
      row.Tiles.push_back(std::move(tile));
    }
    info->Tiles.push_back(std::move(row));
  }
  return info;
}

// An empty result means ToLevel refused the draft. The reason is dropped here; CheckDraft calls
// ToLevel again to get it.
std::string LevelDraft::ToText() const {
  std::string error;
  std::unique_ptr<LevelInfo> info = ToLevel(error);
  return info ? SerializeLevel(*info) : std::string();
}

std::optional<LevelDraft> LevelDraft::FromText(std::string_view text, std::string_view fileName, std::string& error) {
  std::unique_ptr<LevelInfo> info = ParseLevel(text, fileName, 0, error);
  if (!info) return std::nullopt;
  return FromLevel(*info);
}

}  // namespace bg
