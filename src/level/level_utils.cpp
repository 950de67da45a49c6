/*
 * Answers questions about the staggered grid by stepping from slot to slot and looking each one up
 * in the Level. NeighbourSlots carries the row parity rule for the group walks and the landing
 * search, while GetRing does its own column arithmetic. FindFloatingIslands runs FindIsland over
 * the stored rows with one shared processed set, and GetMatches wraps AddMatches in the same
 * manner with a set of its own. Free slots pass through GenerateEmptyTileInfo to
 * CalculatePosition, which adds the screen middle and the stored scroll. The bubble lists hold
 * plain pointers and own nothing.
 */
#include "level/level_utils.h"

#include "level/gameplay_constants.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/storage/preferences.h"

namespace bg {

namespace {

// The bit test also holds for negative rows: -1 counts as odd, whereas -1 % 2 would give -1.
// Landing searches around row 0 do ask about row -1.
bool IsOdd(int row) { return (row & 1) != 0; }

// Calls f(bubble) for each occupied neighbour slot in table order, without building a list.
template <class F>
void ForEachNeighbour(const Level& level, int row, int column, F&& f) {
  for (auto [r, c] : LevelUtils::NeighbourSlots(row, column)) {
    if (Bubble* n = level.GetTile(r, c)) f(n);
  }
}

}  // namespace

// The two tables must mirror each other, or a walk could go one way and not back. From (2,3) the
// slots above are (1,2) and (1,3); from (1,2) the slots below are (2,2) and (2,3).
std::array<std::pair<int, int>, 6> LevelUtils::NeighbourSlots(int r, int c) {
  if (IsOdd(r)) {
    return {{{r - 1, c}, {r - 1, c + 1}, {r, c - 1}, {r, c + 1}, {r + 1, c}, {r + 1, c + 1}}};
  }
  return {{{r - 1, c - 1}, {r - 1, c}, {r, c - 1}, {r, c + 1}, {r + 1, c - 1}, {r + 1, c}}};
}

BubbleList LevelUtils::GetNeighbours(const Level& level, const Bubble& bubble) {
  BubbleList list;
  list.reserve(6);
  ForEachNeighbour(level, bubble.Row, bubble.Column, [&](Bubble* n) { list.push_back(n); });
  return list;
}

void LevelUtils::AddNeighbour(const Level& level, BubbleList& list, int row, int column) {
  Bubble* b = level.GetTile(row, column);
  if (!b) return;
  for (Bubble* x : list) {
    if (x == b) return;
  }
  list.push_back(b);
}

BubbleList LevelUtils::GetNeighboursInRadius(const Level& level, const Bubble& bubble) {
  BubbleList list;
  list.reserve(7);
  // The start is looked up by its slot like the rest, so a bubble that the level does not hold at
  // its Row and Column is missing from the result.
  AddNeighbour(level, list, bubble.Row, bubble.Column);
  for (auto [r, c] : NeighbourSlots(bubble.Row, bubble.Column)) AddNeighbour(level, list, r, c);
  return list;
}

BubbleList LevelUtils::GetNeighboursInRadius(const Level& level, const Bubble& bubble, int radius) {
  BubbleList result = GetNeighboursInRadius(level, bubble);
  // Mirrors result, so that a repeat is found without scanning the growing list.
  BubbleSet inResult;
  for (Bubble* b : result) inResult.Add(b);
  for (int step = 1; step < radius; ++step) {
    // New bubbles wait in temp because appending to result inside the loop would invalidate its
    // iterators and let one step spread further than one slot. Growth passes through occupied
    // slots only: radius 2 gives 19 bubbles in a full grid (1 + 6 + 12), but a bubble behind a gap
    // can be left out.
    BubbleList temp;
    for (Bubble* x : result) {
      BubbleList near = GetNeighboursInRadius(level, *x);
      temp.insert(temp.end(), near.begin(), near.end());
    }
    for (Bubble* b : temp) {
      if (inResult.Add(b)) result.push_back(b);
    }
  }
  return result;
}

BubbleList LevelUtils::GetRing(const Level& level, Bubble& bubble, int radius) {
  BubbleList ring;
  if (radius == 0) {
    ring.push_back(&bubble);
    return ring;
  }
  const int r = bubble.Row;
  const int c = bubble.Column;
  auto visit = [&](int row, int column) {
    if (Bubble* b = level.GetTile(row, column)) ring.push_back(b);
  };
  for (int i = 1; i <= radius; ++i) {
    // Odd rows sit half a slot to the right, so their diagonals lean right: round up there.
    int h = IsOdd(r) ? (i + 1) / 2 : i / 2;
    // Moving i rows away shortens the reach by i slots in total, split between both ends by h.
    // From (4,5) with radius 2, i = 1 gives h = 0 and columns 3 and 6; i = 2 gives h = 1 and
    // columns 4 and 6.
    int left = c - radius + h;
    int right = c + radius - i + h;
    visit(r - i, left);
    visit(r - i, right);
    visit(r + i, left);
    visit(r + i, right);
    // Only the two outermost rows are solid edges of the hexagon; nearer rows touch the ring at
    // their ends alone. In the example above this adds column 5 in rows 6 and 2, and with the two
    // side slots the ring reaches 12.
    if (i == radius) {
      for (int col = left + 1; col <= right - 1; ++col) {
        visit(r + radius, col);
        visit(r - radius, col);
      }
    }
  }
  visit(r, c - radius);
  visit(r, c + radius);
  return ring;
}

ColorBubbleList LevelUtils::GetMatches(const Level& level, ColorBubble& colorBubble) {
  ColorBubbleSet matched;
  AddMatches(level, colorBubble, matched);
  ColorBubbleList result = matched.items();
  // AddMatches leaves a bubble without same-colour neighbours out of the set, so it is put back
  // here and the result is never empty.
  if (!matched.Contains(&colorBubble)) result.push_back(&colorBubble);
  return result;
}

void LevelUtils::AddMatches(const Level& level, ColorBubble& start, ColorBubbleSet& matched) {
  // A depth-first walk on a stack of its own (a one-colour group can fill the whole grid): each
  // step lists the bubble's same-colour neighbours when it is reached, joins the group when it
  // has any, then goes into each of them in neighbour order that is not taken by then.
  struct Step {
    std::array<ColorBubble*, 6> same{};
    size_t count = 0;
    size_t next = 0;
  };
  std::vector<Step> path;
  const auto reach = [&](ColorBubble& b) {
    Step step;
    ForEachNeighbour(level, b.Row, b.Column, [&](Bubble* n) {
      ColorBubble* cb = n->AsColor();
      if (cb && cb->Type == b.Type) step.same[step.count++] = cb;
    });
    // Only the start can stop here, since a bubble reached later has at least the one it was
    // reached from.
    if (step.count == 0) return;
    matched.Add(&b);
    path.push_back(step);
  };
  reach(start);
  while (!path.empty()) {
    Step& step = path.back();
    if (step.next == step.count) {
      path.pop_back();
      continue;
    }
    // The index moves on before reach is called, because its push_back may reallocate path and
    // leave step dangling. Nothing may use step after that call.
    ColorBubble* n = step.same[step.next++];
    // Checked at the moment of the step: an earlier branch may have taken it already.
    if (!matched.Contains(n)) reach(*n);
  }
}

BubbleList LevelUtils::FindIsland(const Level& level, Bubble* bubble, BubbleSet& processed) {
  BubbleList island;
  std::vector<Bubble*> stack;
  stack.push_back(bubble);
  // Bubbles are marked when pushed, not when popped; otherwise one with several neighbours in the
  // island could be stacked and listed more than once.
  processed.Add(bubble);
  while (!stack.empty()) {
    Bubble* x = stack.back();
    stack.pop_back();
    if (!x) continue;
    island.push_back(x);
    ForEachNeighbour(level, x->Row, x->Column, [&](Bubble* n) {
      if (processed.Add(n)) stack.push_back(n);
    });
  }
  return island;
}

std::vector<BubbleList> LevelUtils::FindFloatingIslands(const Level& level) {
  std::vector<BubbleList> islands;
  BubbleSet processed;
  size_t slots = 0;
  for (const auto& row : level.Tiles) slots += row.size();
  // Room for one bubble per slot, plus the null that FindIsland hands to Add for an empty slot.
  processed.Reserve(slots + 1);
  for (const auto& row : level.Tiles) {
    for (Bubble* content : row) {
      // A bubble already walked belongs to an earlier island, anchored or not, so no group is
      // gathered twice.
      if (processed.Contains(content)) continue;
      BubbleList island = FindIsland(level, content, processed);
      if (island.empty()) continue;
      bool anchored = false;
      for (Bubble* b : island) {
        if (b->Row == 0) {
          anchored = true;
          break;
        }
      }
      if (!anchored) islands.push_back(std::move(island));
    }
  }
  return islands;
}

std::vector<EmptyTileInfo> LevelUtils::GetEmptyNeighbours(const Level& level, int row, int column,
                                                          ScreenLayoutInfo layoutInfo) {
  std::vector<EmptyTileInfo> result;
  auto consider = [&](int r, int c) {
    // GetTile gives null for a slot off the grid too, so IsValidTile has to rule out columns the
    // row does not have.
    if (level.GetTile(r, c) == nullptr && level.IsValidTile(r, c)) {
      result.push_back(GenerateEmptyTileInfo(layoutInfo, r, c));
    }
  };
  consider(row, column);
  for (auto [r, c] : NeighbourSlots(row, column)) consider(r, c);
  return result;
}

EmptyTileInfo LevelUtils::GenerateEmptyTileInfo(ScreenLayoutInfo layoutInfo, int row, int column) {
  // The position is fixed at the scroll offset of this moment; it does not follow later scrolling.
  return {row, column, CalculatePosition(layoutInfo, row, column)};
}

Vec2 LevelUtils::CalculatePosition(ScreenLayoutInfo layout, int row, int column, float screenMiddleY,
                                   float scrolledHeight) {
  const float w = layout.TileWidth;
  const float h = layout.TileHeight;
  constexpr float kW = GameplayConstants::TileWidthMultiplier;
  constexpr float kH = GameplayConstants::TileHeightMultiplier;
  // The odd-row shift is half a full bubble, not half the slot pitch.
  float x = (IsOdd(row) ? w * 0.5f : 0.f) + static_cast<float>(column) * w * kW + w * kW * 0.5f -
            layout.TotalWidth * 0.5f;
  // World y grows upwards while rows count downwards, hence the minus. With TileHeight 1, row 2
  // lies 2 * kH below row 0.
  float y = layout.TotalHeight + screenMiddleY - static_cast<float>(row) * h * kH + scrolledHeight;
  return {x, y};
}

// --- positions on the screen

float LevelUtils::ScreenMiddleY() {
  World* world = World::Current();
  Camera* camera = world ? Camera::main(*world) : nullptr;
  if (!camera) return 0.f;
  return camera->ScreenToWorldPoint(Vec3(0, static_cast<float>(camera->pixelHeight()) * 0.5f, 0)).y;
}

Vec2 LevelUtils::CalculatePosition(ScreenLayoutInfo layoutInfo, int row, int column) {
  // The camera and the stored offset are read anew on each call. For many slots in one go, the
  // overload that takes both values avoids the repeated reads.
  return CalculatePosition(layoutInfo, row, column, ScreenMiddleY(), Preferences::GetFloat("scrolled_height", 0.f));
}

}  // namespace bg
