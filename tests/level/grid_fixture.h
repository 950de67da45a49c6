#pragma once
// Grids for the model tests, drawn as text: one string per row, codes separated by spaces.
//   "R" "B" ... a colour bubble (the level file letters), "Ri" under ice, "x" a stone,
//   "." an empty slot.
// Bubbles are plain components that belong to no scene object: the grid walks only read their
// slot and kind.

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "level/bubble.h"
#include "level/level.h"

namespace bg::test {

class Grid {
 public:
  Grid(int rows, int columns) : level(rows, columns) {}
  // Rows of codes; the grid is as tall as the list.
  Grid(int columns, const std::vector<std::string>& rows) : level(static_cast<int>(rows.size()), columns) {
    for (size_t r = 0; r < rows.size(); ++r) {
      std::istringstream in(rows[r]);
      std::string code;
      int c = 0;
      while (in >> code) {
        if (code != ".") Put(static_cast<int>(r), c, code);
        ++c;
      }
    }
  }

  // Puts a bubble at a stored slot (the spare row included) and returns it.
  Bubble* Put(int row, int column, const std::string& code) {
    std::unique_ptr<Bubble> b;
    if (code == "x") {
      b = std::make_unique<BlockerBubble>();
    } else {
      auto cb = std::make_unique<ColorBubble>();
      cb->Type = ColorOf(code[0]);
      if (code.size() > 1 && code[1] == 'i') cb->CoverType = CoverType::Ice;
      b = std::move(cb);
    }
    b->Row = row;
    b->Column = column;
    level.Tiles[static_cast<size_t>(row)][static_cast<size_t>(column)] = b.get();
    owned_.push_back(std::move(b));
    return owned_.back().get();
  }

  Bubble* At(int row, int column) const {
    return level.Tiles[static_cast<size_t>(row)][static_cast<size_t>(column)];
  }
  ColorBubble* ColorAt(int row, int column) const { return At(row, column)->AsColor(); }

  // "(r,c)" of each bubble, for readable comparisons.
  template <class List>
  static std::vector<std::string> Slots(const List& list) {
    std::vector<std::string> out;
    for (const auto* b : list) out.push_back("(" + std::to_string(b->Row) + "," + std::to_string(b->Column) + ")");
    return out;
  }

  Level level;

 private:
  static ColorBubbleType ColorOf(char letter) {
    const std::string letters = "KBNGOPURWY";
    auto i = letters.find(letter);
    return i == std::string::npos ? ColorBubbleType::Black : static_cast<ColorBubbleType>(i);
  }
  std::vector<std::unique_ptr<Bubble>> owned_;
};

using Slots = std::vector<std::string>;

}  // namespace bg::test
