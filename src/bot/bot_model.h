#pragma once
// The bot's model of the grid: a plain copy of the slots that a candidate shot can be tried
// on thousands of times a level, and what the shot does there (the match, the boosters it
// sets off, the covers it breaks, the islands that fall). The play loop's own walks run over
// live bubble objects and are too slow for that; the model's group and island walks give the
// same slots as LevelUtils::GetMatches and FindFloatingIslands (pinned by a test on random grids).

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "level/bubble_types.h"
#include "level/game_logic_interface.h"
#include "level/level.h"

namespace bg::bot {

enum class Cell : uint8_t { Empty, Color, Stone, Iron, Void, Sticky, Bomb, HBomb, CBomb, Fish, Other };

struct Slot {
  Cell cell = Cell::Empty;
  int8_t color = -1;
  CoverType cover = CoverType::None;
};

using SlotList = std::vector<std::pair<int, int>>;

struct Model {
  int rows = 0, columns = 0;
  std::vector<Slot> slots;
  std::vector<bool> leaves;  // per column of row 0

  int Width(int r) const { return columns - (r & 1); }
  bool Inside(int r, int c) const { return r >= 0 && r < rows && c >= 0 && c < Width(r); }
  Slot& At(int r, int c) { return slots[static_cast<size_t>(r * columns + c)]; }
  const Slot& At(int r, int c) const { return slots[static_cast<size_t>(r * columns + c)]; }
  bool Occupied(int r, int c) const { return Inside(r, c) && At(r, c).cell != Cell::Empty; }
  void EnsureRows(int r) {
    if (r < rows) return;
    rows = r + 1;
    slots.resize(static_cast<size_t>(rows * columns));
  }

  // The connected same-colour group of colour bubbles around (r, c) for a bubble of `colour`
  // there, (r, c) first; covers do not matter, other kinds are never crossed.
  SlotList Group(int r, int c, int colour) const;
  // Every connected group (any kinds) with no bubble in row 0, in the order of a row-major scan.
  std::vector<SlotList> FloatingIslands() const;
};

// The grid of a level being played; `leaves` marks the columns whose leaf still hangs.
Model Capture(const Level& level, const LeafList* leaves);

// What a shot took off the grid.
struct Outcome {
  std::array<int, kNumColorBubbleTypes> popped{};
  std::array<int, kNumColorBubbleTypes> fallen{};
  int fish = 0;
  int leaves = 0;
  int others = 0;  // blockers and boosters that went
  int Removed() const;
  int Fallen() const;
};

// Plays the effect of one shot on a copy of the model, roughly as the play loop does.
class Simulation {
 public:
  Simulation(Model m, int shotColor) : m_(std::move(m)), shotColor_(shotColor) {}

  // A colour bubble seated at (r, c): boosters it touches go off, else its group of three or
  // more pops; then what no longer hangs falls.
  Outcome ColourShot(int r, int c);
  // The energy bubble seated at (r, c): everything within two steps pops.
  Outcome EnergyShot(int r, int c);
  // How many same-colour bubbles a bubble at (r, c) would touch (for shots that pop nothing).
  int SameColourNeighbours(int r, int c) const;

 private:
  void Remove(int r, int c, bool fell);
  void Pop(int r, int c, bool fromMatch);
  void FireBooster(int r, int c);
  void DropFloating();

  Model m_;
  int shotColor_;
  Outcome out_;
};

}  // namespace bg::bot
