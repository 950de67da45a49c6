/*
 * Copies a live level into a flat array of plain slots and plays one shot on that copy, counting
 * what leaves it. Capture fills the model; a Simulation then works on a copy of its own, where it
 * seats the shot, pops a group, an area or whatever the boosters reach, and last drops what no
 * longer hangs from row 0. Grid and tally change together and neither is reset, so one Simulation
 * serves one shot.
 */
#include "bot/bot_model.h"

#include <set>

#include "level/bubble.h"
#include "level/level_utils.h"

namespace bg::bot {

SlotList Model::Group(int r, int c, int colour) const {
  SlotList group{{r, c}};
  std::set<std::pair<int, int>> seen{{r, c}};
  // The list is the result and the work queue at once: it grows while it is walked, so the walk
  // goes by index, which survives a reallocation.
  for (size_t i = 0; i < group.size(); ++i) {
    for (auto [nr, nc] : LevelUtils::NeighbourSlots(group[i].first, group[i].second)) {
      if (!Occupied(nr, nc)) continue;
      const Slot& s = At(nr, nc);
      if (s.cell == Cell::Color && s.color == colour && seen.insert({nr, nc}).second) group.push_back({nr, nc});
    }
  }
  return group;
}

// Floods down from the bubbles of row 0 to mark what is held, then collects each remaining
// connected group.
std::vector<SlotList> Model::FloatingIslands() const {
  std::vector<bool> held(slots.size(), false);
  SlotList stack;
  for (int c = 0; c < Width(0) && rows > 0; ++c) {
    if (Occupied(0, c)) {
      held[static_cast<size_t>(c)] = true;
      stack.push_back({0, c});
    }
  }
  while (!stack.empty()) {
    auto [r, c] = stack.back();
    stack.pop_back();
    for (auto [nr, nc] : LevelUtils::NeighbourSlots(r, c)) {
      if (!Occupied(nr, nc)) continue;
      // Odd rows are one slot shorter but keep the full stride: with 11 columns, row 1 uses 11 to
      // 20, 21 stays empty and row 2 starts at 22.
      size_t i = static_cast<size_t>(nr * columns + nc);
      if (!held[i]) {
        held[i] = true;
        stack.push_back({nr, nc});
      }
    }
  }
  std::vector<SlotList> islands;
  // Held bubbles count as seen from the start, so the scan below begins islands only at loose
  // ones.
  std::vector<bool> seen = held;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < Width(r); ++c) {
      size_t i = static_cast<size_t>(r * columns + c);
      if (seen[i] || !Occupied(r, c)) continue;
      SlotList island{{r, c}};
      seen[i] = true;
      for (size_t k = 0; k < island.size(); ++k) {
        auto [ir, ic] = island[k];
        for (auto [nr, nc] : LevelUtils::NeighbourSlots(ir, ic)) {
          if (!Occupied(nr, nc)) continue;
          size_t j = static_cast<size_t>(nr * columns + nc);
          if (!seen[j]) {
            seen[j] = true;
            island.push_back({nr, nc});
          }
        }
      }
      islands.push_back(std::move(island));
    }
  }
  return islands;
}

Model Capture(const Level& level, const LeafList* leaves) {
  Model m;
  m.columns = level.Columns;
  m.rows = level.Rows;
  m.slots.resize(static_cast<size_t>(m.rows * m.columns));
  for (int r = 0; r < m.rows; ++r) {
    for (int c = 0; c < m.Width(r); ++c) {
      Bubble* b = level.GetTile(r, c);
      if (!b) continue;
      Slot& s = m.At(r, c);
      switch (b->kind()) {
        case BubbleKind::Color: {
          auto* cb = b->AsColor();
          s.cell = Cell::Color;
          s.color = static_cast<int8_t>(ToIndex(cb->Type));
          s.cover = cb->CoverType;
          break;
        }
        case BubbleKind::Blocker:
          switch (static_cast<BlockerBubble*>(b)->Type) {
            case BlockerBubbleType::Stone: s.cell = Cell::Stone; break;
            case BlockerBubbleType::IronBubble: s.cell = Cell::Iron; break;
            case BlockerBubbleType::VoidBubble: s.cell = Cell::Void; break;
            case BlockerBubbleType::StickyBubble: s.cell = Cell::Sticky; break;
          }
          break;
        case BubbleKind::Booster:
          switch (static_cast<BoosterBubble*>(b)->Type) {
            case BoosterBubbleType::Bomb: s.cell = Cell::Bomb; break;
            case BoosterBubbleType::HorizontalBomb: s.cell = Cell::HBomb; break;
            case BoosterBubbleType::ColorBomb: s.cell = Cell::CBomb; break;
          }
          break;
        case BubbleKind::Collectable: s.cell = Cell::Fish; break;
        default: s.cell = Cell::Other; break;
      }
    }
  }
  // Without a leaf list no column has a leaf, but the vector still spans all columns.
  m.leaves.assign(static_cast<size_t>(m.columns), false);
  if (leaves) {
    for (size_t c = 0; c < leaves->size() && c < m.leaves.size(); ++c) m.leaves[c] = static_cast<bool>((*leaves)[c]);
  }
  return m;
}

int Outcome::Fallen() const {
  int f = 0;
  for (int x : fallen) f += x;
  return f;
}

// Leaves are not part of the sum; they are tallied apart in Outcome::leaves.
int Outcome::Removed() const {
  int n = fish + others;
  for (int i = 0; i < kNumColorBubbleTypes; ++i) n += popped[static_cast<size_t>(i)] + fallen[static_cast<size_t>(i)];
  return n;
}

Outcome Simulation::ColourShot(int r, int c) {
  // A shot may land one row below the last one, which the model does not hold yet.
  m_.EnsureRows(r);
  m_.At(r, c) = Slot{Cell::Color, static_cast<int8_t>(shotColor_), CoverType::None};
  bool fired = false;
  for (auto [nr, nc] : LevelUtils::NeighbourSlots(r, c)) {
    if (!m_.Occupied(nr, nc)) continue;
    // Read afresh for each neighbour, since a booster fired just before may have taken this one
    // along.
    Cell k = m_.At(nr, nc).cell;
    if (k == Cell::Bomb || k == Cell::HBomb || k == Cell::CBomb) {
      FireBooster(nr, nc);
      fired = true;
    }
  }
  if (fired) {
    // A bomb's area may have popped the shot already; Remove ignores an empty slot, so it is
    // counted once.
    Remove(r, c, false);
  } else {
    SlotList group = m_.Group(r, c, shotColor_);
    // The group includes the shot itself, so two matching bubbles on the grid are enough.
    if (group.size() >= 3) {
      for (auto [gr, gc] : group) Pop(gr, gc, true);
    }
  }
  DropFloating();
  return out_;
}

Outcome Simulation::EnergyShot(int r, int c) {
  m_.EnsureRows(r);
  // Seated as Other, the energy bubble counts as one of the `others` when it pops.
  m_.At(r, c) = Slot{Cell::Other, -1, CoverType::None};
  std::set<std::pair<int, int>> area{{r, c}};
  SlotList frontier{{r, c}};
  for (int step = 0; step < 2; ++step) {
    SlotList next;
    for (auto [fr, fc] : frontier) {
      for (auto [nr, nc] : LevelUtils::NeighbourSlots(fr, fc)) {
        // The second step spreads from occupied slots only, so a bubble behind a gap is not
        // reached.
        if (m_.Occupied(nr, nc) && area.insert({nr, nc}).second) next.push_back({nr, nc});
      }
    }
    frontier = std::move(next);
  }
  // With fromMatch false, boosters in the area go without firing.
  for (auto [ar, ac] : area) Pop(ar, ac, false);
  Remove(r, c, false);
  DropFloating();
  return out_;
}

int Simulation::SameColourNeighbours(int r, int c) const {
  int n = 0;
  for (auto [nr, nc] : LevelUtils::NeighbourSlots(r, c)) {
    if (m_.Occupied(nr, nc) && m_.At(nr, nc).cell == Cell::Color && m_.At(nr, nc).color == shotColor_) ++n;
  }
  return n;
}

void Simulation::Remove(int r, int c, bool fell) {
  Slot& s = m_.At(r, c);
  switch (s.cell) {
    case Cell::Empty: return;
    case Cell::Color:
      if (s.color >= 0) {
        auto& tally = fell ? out_.fallen : out_.popped;
        ++tally[static_cast<size_t>(s.color)];
      }
      break;
    case Cell::Fish: ++out_.fish; break;
    default: ++out_.others; break;
  }
  s = Slot{};
}

void Simulation::Pop(int r, int c, bool fromMatch) {
  if (!m_.Occupied(r, c)) return;
  Slot& s = m_.At(r, c);
  if (s.cell == Cell::Iron) return;
  if (s.cell == Cell::Color && s.cover == CoverType::Ice) {
    s.cover = CoverType::None;  // only the ice breaks
    return;
  }
  if (s.cell == Cell::Bomb || s.cell == Cell::HBomb || s.cell == Cell::CBomb) {
    if (fromMatch) {
      FireBooster(r, c);
      return;
    }
  }
  // Read now, because Remove clears the slot that `s` refers to.
  const bool colour = s.cell == Cell::Color;
  if (r == 0 && c < static_cast<int>(m_.leaves.size()) && m_.leaves[static_cast<size_t>(c)]) {
    m_.leaves[static_cast<size_t>(c)] = false;
    ++out_.leaves;
  }
  Remove(r, c, false);
  if (colour) {
    for (auto [nr, nc] : LevelUtils::NeighbourSlots(r, c)) {
      if (!m_.Occupied(nr, nc)) continue;
      // Stones go straight through Remove, so they take no leaf and set off no further stones.
      if (m_.At(nr, nc).cell == Cell::Stone) Remove(nr, nc, false);
    }
  }
}

void Simulation::FireBooster(int r, int c) {
  Cell k = m_.At(r, c).cell;
  m_.At(r, c).cell = Cell::Other;  // it goes with its own area
  SlotList area;
  if (k == Cell::Bomb) {
    for (auto [nr, nc] : LevelUtils::NeighbourSlots(r, c)) {
      if (m_.Occupied(nr, nc)) area.push_back({nr, nc});
    }
  } else if (k == Cell::HBomb) {
    for (int x = 0; x < m_.Width(r); ++x) {
      if (m_.Occupied(r, x) && x != c) area.push_back({r, x});
    }
  } else {
    for (int y = 0; y < m_.rows; ++y) {
      for (int x = 0; x < m_.Width(y); ++x) {
        const Slot& s = m_.At(y, x);
        if (s.cell == Cell::Color && s.color == shotColor_) area.push_back({y, x});
      }
    }
  }
  // The booster leaves before its area pops; otherwise two neighbouring bombs would keep firing
  // each other.
  Remove(r, c, false);
  for (auto [ar, ac] : area) Pop(ar, ac, true);
}

void Simulation::DropFloating() {
  for (const SlotList& island : m_.FloatingIslands()) {
    bool sticky = false;
    for (auto [ir, ic] : island) sticky = sticky || m_.At(ir, ic).cell == Cell::Sticky;
    // A sticky bubble keeps an island of two or more up, while one on its own falls.
    if (sticky && island.size() >= 2) continue;
    for (auto [ir, ic] : island) Remove(ir, ic, true);
  }
}

}  // namespace bg::bot
