#pragma once
// The grid of one level attempt: staggered rows of bubble slots. Even rows hold Columns slots,
// odd rows Columns - 1 and sit half a bubble to the right. Row 0 is the top row.
//
// Slots hold plain pointers: every bubble comes from a pool of the game screen and lives as
// long as that screen, which replaces the Level before its pools go away.

#include <string>
#include <vector>

namespace bg {

class Bubble;

class Level {
 public:
  Level(int rows, int columns);

  // Rows of bubble pointers, null for an empty slot. Holds Rows rows plus one spare row of
  // Columns slots below the grid, where a shot that lands under the last row goes (the play
  // logic then calls AddBottomRow). Walks over all stored rows include the spare row.
  std::vector<std::vector<Bubble*>> Tiles;
  int Rows = 0;     // rows that count as the grid
  int Columns = 0;  // width of even rows

  // The bubble at a slot of the grid, or null when empty or outside it (the spare row and any
  // column past the row's width are outside).
  Bubble* GetTile(int row, int column) const;
  // Only the column counts: 0 <= column < width of the row's parity.
  bool IsValidTile(int row, int column) const;
  // Appends a row of Columns slots and makes every stored row part of the grid; the first call
  // therefore grows Rows by 2 (the spare row joins too), later calls by 1.
  void AddBottomRow();
  // The lowest grid row holding a bubble, or -1 when the grid is empty.
  int GetGround() const;
  // "X" for a bubble and "O" for an empty slot, every stored row, each ended by "\n".
  std::string ToString() const;

  int WidthOfRow(int row) const { return (row & 1) != 0 ? oddWidth_ : evenWidth_; }

 private:
  int evenWidth_ = 0;
  int oddWidth_ = 0;
};

}  // namespace bg
