#pragma once
// Geometry of the staggered grid: neighbours, rings, same-colour groups, groups that no longer
// hang from the top row, free slots around a landing point and slot positions.
//
// The order of every result is part of its meaning: callers take the first match, play
// effects in list order and break ties by position in the list.
//
// Neighbours of slot (r, c), always in this order (above-left, above-right, left, right,
// below-left, below-right):
//   even r: (r-1,c-1) (r-1,c) (r,c-1) (r,c+1) (r+1,c-1) (r+1,c)
//   odd r:  (r-1,c)   (r-1,c+1) (r,c-1) (r,c+1) (r+1,c) (r+1,c+1)

#include <array>
#include <utility>
#include <vector>

#include "level/bubble.h"
#include "level/bubble_set.h"
#include "level/level.h"
#include "platform/core/math.h"

namespace bg {

// World size of one bubble sprite and of the whole grid.
struct ScreenLayoutInfo {
  float TileWidth = 0;
  float TileHeight = 0;
  float TotalWidth = 0;
  float TotalHeight = 0;
};

using BubbleSet = PtrSet<Bubble>;
using ColorBubbleList = std::vector<ColorBubble*>;
using ColorBubbleSet = PtrSet<ColorBubble>;

class LevelUtils {
 public:
  struct EmptyTileInfo {
    int Row = 0;
    int Column = 0;
    Vec2 Position;
  };

  // The six neighbour slots of (row, column) in table order.
  static std::array<std::pair<int, int>, 6> NeighbourSlots(int row, int column);

  // Occupied neighbours in table order; slots off the grid count as empty.
  static BubbleList GetNeighbours(const Level& level, const Bubble& bubble);
  // Appends the bubble at (row, column) unless the slot is empty or it is already listed.
  static void AddNeighbour(const Level& level, BubbleList& list, int row, int column);
  // The bubble's own slot first, then its neighbours; nobody twice.
  static BubbleList GetNeighboursInRadius(const Level& level, const Bubble& bubble);
  // Grows the single-step result radius - 1 times, each time by the single-step results of
  // every member in list order.
  static BubbleList GetNeighboursInRadius(const Level& level, const Bubble& bubble, int radius);
  // Occupied slots at exactly hex distance `radius` (radius 0: the bubble itself).
  static BubbleList GetRing(const Level& level, Bubble& bubble, int radius);

  // The connected group of colour bubbles of the bubble's Type, found depth first: the start
  // bubble first (when it has a same-colour neighbour), then the group. Covers do not matter;
  // other kinds never match and are never crossed. A lone bubble gives a list of one.
  static ColorBubbleList GetMatches(const Level& level, ColorBubble& colorBubble);
  // Adds the group of `bubble` to `matched` in that walk order (nothing for a lone bubble).
  static void AddMatches(const Level& level, ColorBubble& bubble, ColorBubbleSet& matched);

  // The connected group (any kinds) containing `bubble`, in last-in-first-out walk order; every
  // bubble met is added to `processed`. An empty start slot (null) gives an empty island.
  static BubbleList FindIsland(const Level& level, Bubble* bubble, BubbleSet& processed);
  // Every group with no bubble in row 0, ordered by its first bubble met in a row-major scan of
  // all stored rows (the spare row included).
  static std::vector<BubbleList> FindFloatingIslands(const Level& level);

  // Free slots among (row, column) and its six neighbours, in that order. Rows are not bounded:
  // row -1 and rows at or below level.Rows count when the column is valid for the row's parity.
  static std::vector<EmptyTileInfo> GetEmptyNeighbours(const Level& level, int row, int column,
                                                       ScreenLayoutInfo layoutInfo);
  static EmptyTileInfo GenerateEmptyTileInfo(ScreenLayoutInfo layoutInfo, int row, int column);

  // World position of a slot centre: centred horizontally, row 0 TotalHeight above the middle of
  // the screen, plus the level's current scroll offset ("scrolled_height").
  static Vec2 CalculatePosition(ScreenLayoutInfo layoutInfo, int row, int column);
  // The same with the screen middle and the scroll offset given.
  static Vec2 CalculatePosition(ScreenLayoutInfo layoutInfo, int row, int column, float screenMiddleY,
                                float scrolledHeight);
  // World y of the vertical middle of the screen through the main camera; 0 without a camera.
  static float ScreenMiddleY();
};

using EmptyTileInfo = LevelUtils::EmptyTileInfo;

}  // namespace bg
