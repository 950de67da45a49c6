#pragma once
// A level as the editor holds it: plain values that copy cheaply (for undo) and compare, with
// every slot as its tile code in the level format ("." empty, "R", "Ri", "3c", "st"...). It
// goes to and from the content format only through the level reader and writer
// (level_format.h), so what the editor keeps is what the game loads.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "level/bubble_types.h"
#include "level/level_info.h"

namespace bg {

struct DraftGoal {
  int amount = 0;
  std::string target;  // as the format writes it: "Red", "Random2", "Fish", "Leaves"
  std::string Line() const { return std::to_string(amount) + " " + target; }
  bool operator==(const DraftGoal&) const = default;
};

struct LevelDraft {
  int number = 1;
  int columns = 10;
  int shots = 30;
  std::array<int, 3> stars{1000, 2000, 3000};
  std::string background = "meadow";
  std::vector<ColorBubbleType> colours;
  std::array<bool, kNumPurchasableBoosterBubbleTypes> boosters{};
  std::vector<DraftGoal> goals;
  std::vector<std::vector<std::string>> rows;  // top row first; row r has columns - r % 2 slots

  bool operator==(const LevelDraft&) const = default;

  int Rows() const { return static_cast<int>(rows.size()); }
  int Width(int row) const { return columns - (row & 1); }
  bool Inside(int row, int column) const { return row >= 0 && row < Rows() && column >= 0 && column < Width(row); }
  const std::string& At(int row, int column) const;

  // A fresh level: `rowCount` empty rows of `columnCount` slots, three colours, one goal.
  static LevelDraft Empty(int columnCount = 10, int rowCount = 8);
  // A loaded level, its rows cut or filled to their exact widths.
  static LevelDraft FromLevel(const LevelInfo& level);
  // The level the game plays (through the tile and goal readers); null when a code or goal line
  // is not one the format knows, with `error` naming it.
  std::unique_ptr<LevelInfo> ToLevel(std::string& error) const;
  // The content file's text (the level writer's form).
  std::string ToText() const;
  // Reads a content file (the reader and its limits); nullopt with the reader's message.
  static std::optional<LevelDraft> FromText(std::string_view text, std::string_view fileName, std::string& error);
};

// Every tile code of the format, in the palette's order: the eraser ("."), each colour plain,
// under ice and under cloud, each random colour 1..10 the same way, stone, iron, sticky, void,
// fish, bomb, horizontal bomb, colour bomb.
const std::vector<std::string>& PaletteCodes();
bool IsPaletteCode(std::string_view code);

}  // namespace bg
