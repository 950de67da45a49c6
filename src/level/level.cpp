/*
 * Builds and queries the staggered slot grid, whose lookups are bounded by Rows while storage
 * holds extra space below.
 */
#include "level/level.h"

namespace bg {

Level::Level(int rows, int columns) : Rows(rows), Columns(columns), evenWidth_(columns), oddWidth_(columns - 1) {
  if (rows < 0) rows = 0;
  Tiles.reserve(static_cast<size_t>(rows) + 1);
  for (int r = 0; r < rows; ++r) {
    int width = WidthOfRow(r);
    Tiles.emplace_back(static_cast<size_t>(width > 0 ? width : 0), nullptr);
  }
  Tiles.emplace_back(static_cast<size_t>(columns > 0 ? columns : 0), nullptr);  // the spare row
}

Bubble* Level::GetTile(int row, int column) const {
  // Row index Rows is rejected although the spare row is stored there.
  if (row < 0 || column < 0 || row >= Rows || column >= WidthOfRow(row)) return nullptr;
  const auto& r = Tiles[static_cast<size_t>(row)];
  return static_cast<size_t>(column) < r.size() ? r[static_cast<size_t>(column)] : nullptr;
}

bool Level::IsValidTile(int row, int column) const { return column >= 0 && column < WidthOfRow(row); }

void Level::AddBottomRow() {
  Tiles.emplace_back(static_cast<size_t>(Columns > 0 ? Columns : 0), nullptr);
  // With Rows 10, 11 rows are stored; appending makes 12, and Rows becomes 12.
  Rows = static_cast<int>(Tiles.size());
}

// Scans upward from the last grid row, so the first bubble found gives the answer.
int Level::GetGround() const {
  for (int r = Rows - 1; r >= 0; --r) {
    if (static_cast<size_t>(r) >= Tiles.size()) continue;
    for (Bubble* b : Tiles[static_cast<size_t>(r)]) {
      if (b) return r;
    }
  }
  return -1;
}

std::string Level::ToString() const {
  std::string s;
  for (const auto& row : Tiles) {
    for (Bubble* b : row) s += b ? 'X' : 'O';
    s += '\n';
  }
  return s;
}

}  // namespace bg
