/*
 * Plays a level headlessly to its verdict and returns a record of the run, with faults listed as
 * failures. Before each shot the live grid is copied as circles for tracing flights and as a Model
 * for trying effects. Aims from a fixed table are traced to landing slots, a Simulation works out
 * what would go there, and Value scores that against the open goals. The best choice is carried
 * out by presses and taps on the app, after which the copies are stale and are taken again. The
 * preferences store and the log sink are swapped for the run and put back afterwards.
 */
#include "play/level_bot.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <string>

#include "level/bubble.h"
#include "level/game_configuration.h"
#include "level/level.h"
#include "level/level_goal.h"
#include "level/level_info.h"
#include "level/level_utils.h"
#include "platform/backend/headless/headless_app.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/physics/collider_2d.h"
#include "platform/render/camera.h"
#include "platform/render/sprite_renderer.h"
#include "platform/storage/preferences.h"
#include "platform/tween/tweens.h"
#include "play/aim_guide.h"
#include "play/game_logic.h"
#include "play/game_scroll.h"
#include "play/play_scene.h"
#include "play/player_bubbles.h"
#include "play/shooter.h"
#include "play/top_bound.h"
#include "play/play_field.h"
#include "play/replay_recorder.h"

namespace bg {

namespace {

// ------------------------------------------------------------------------------- capture

float WorldRadius(const CircleCollider2D& c) {
  // The larger axis scale wins and signs are dropped: a radius of 0.5 under scale (2, -3) gives
  // 1.5.
  Vec3 s = c.transform().lossyScale();
  return c.radius() * std::max(std::abs(s.x), std::abs(s.y));
}

float SpriteWidth(const Bubble& b) {
  // The width is read from the first child's sprite. A bubble without a child, or whose first
  // child has no renderer, gives 0.
  if (b.transform().childCount() == 0) return 0;
  auto* sr = b.transform().GetChild(0).gameObject().GetComponent<SpriteRenderer>();
  return sr ? sr->bounds().width : 0.f;
}

// ------------------------------------------------------------------------------- grid model

enum class Cell : uint8_t { Empty, Color, Stone, Iron, Void, Sticky, Bomb, HBomb, CBomb, Fish, Other };

// The colour is an index from ToIndex and stays -1 for whatever is not a colour bubble, so check
// it before indexing a tally with it.
struct Slot {
  Cell cell = Cell::Empty;
  int8_t color = -1;
  CoverType cover = CoverType::None;
};

// A copy of the grid that a candidate shot can be tried on.
struct Model {
  // Slots lie row by row with a stride of columns, although odd rows are one slot shorter. With 8
  // columns, row 1 has width 7 and slot (2, 3) has index 19. The spare slot at the end of an odd
  // row stays Empty, which lets ColoursOnGrid walk the whole vector.
  int rows = 0, columns = 0;
  std::vector<Slot> slots;
  std::vector<bool> leaves;  // per column of row 0

  int Width(int r) const { return columns - (r & 1); }
  bool Inside(int r, int c) const { return r >= 0 && r < rows && c >= 0 && c < Width(r); }
  // Neither version of At checks its range. Ask Inside or Occupied first, or call EnsureRows for a
  // slot below the last row.
  Slot& At(int r, int c) { return slots[static_cast<size_t>(r * columns + c)]; }
  const Slot& At(int r, int c) const { return slots[static_cast<size_t>(r * columns + c)]; }
  bool Occupied(int r, int c) const { return Inside(r, c) && At(r, c).cell != Cell::Empty; }
  // A shot may land one row below the grid. Rows are added at the end as Empty slots, so existing
  // indexes stay valid; references into slots do not survive the resize.
  void EnsureRows(int r) {
    if (r < rows) return;
    rows = r + 1;
    slots.resize(static_cast<size_t>(rows * columns));
  }
};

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
  // Columns past the end of the leaf list, or all of them when there is no list, count as having
  // no leaf.
  m.leaves.assign(static_cast<size_t>(m.columns), false);
  if (leaves) {
    for (size_t c = 0; c < leaves->size() && c < m.leaves.size(); ++c) m.leaves[c] = static_cast<bool>((*leaves)[c]);
  }
  return m;
}

// Popped and fallen are split for colour bubbles alone, because Value pays extra for a fall.
// Leaves stay out of Removed(), since a leaf goes along with a bubble that is already counted.
struct Outcome {
  std::array<int, kNumColorBubbleTypes> popped{};
  std::array<int, kNumColorBubbleTypes> fallen{};
  int fish = 0;
  int leaves = 0;
  int others = 0;  // blockers and boosters that went
  int Removed() const {
    int n = fish + others;
    for (int i = 0; i < kNumColorBubbleTypes; ++i) n += popped[static_cast<size_t>(i)] + fallen[static_cast<size_t>(i)];
    return n;
  }
};

// Plays the effect of a shot on the model, roughly as the play loop does.
class Simulation {
 public:
  // The model is taken by value and both it and the outcome are changed by a shot, so make a new
  // Simulation for each shot tried.
  Simulation(Model m, int shotColor) : m_(std::move(m)), shotColor_(shotColor) {}

  Outcome ColourShot(int r, int c) {
    m_.EnsureRows(r);
    m_.At(r, c) = Slot{Cell::Color, static_cast<int8_t>(shotColor_), CoverType::None};
    bool fired = false;
    // Touching a booster replaces the colour match: the boosters fire and no group is looked for.
    // One that an earlier neighbour already set off is Empty by now and is skipped.
    for (auto [nr, nc] : LevelUtils::NeighbourSlots(r, c)) {
      if (!m_.Occupied(nr, nc)) continue;
      Cell k = m_.At(nr, nc).cell;
      if (k == Cell::Bomb || k == Cell::HBomb || k == Cell::CBomb) {
        FireBooster(nr, nc);
        fired = true;
      }
    }
    if (fired) {
      // The shot goes with the boosters it fired. If it lay in their area it is already gone, and
      // Remove does nothing on an empty slot, so it is not counted twice.
      Remove(r, c, false);
    } else {
      std::vector<std::pair<int, int>> group = Group(r, c);
      // The group includes the shot itself, so two connected bubbles of its colour are enough.
      if (group.size() >= 3) {
        for (auto [gr, gc] : group) Pop(gr, gc, true);
      }
    }
    DropFloating();
    return out_;
  }

  Outcome EnergyShot(int r, int c) {
    m_.EnsureRows(r);
    m_.At(r, c) = Slot{Cell::Other, -1, CoverType::None};
    // Two rounds of spreading from the landing slot reach at most 1 + 6 + 12 = 19 slots. Empty
    // slots stop the spread, so a bubble two steps away behind a gap is spared.
    std::set<std::pair<int, int>> area{{r, c}};
    std::vector<std::pair<int, int>> frontier{{r, c}};
    for (int step = 0; step < 2; ++step) {
      std::vector<std::pair<int, int>> next;
      for (auto [fr, fc] : frontier) {
        for (auto [nr, nc] : LevelUtils::NeighbourSlots(fr, fc)) {
          if (m_.Occupied(nr, nc) && area.insert({nr, nc}).second) next.push_back({nr, nc});
        }
      }
      frontier = std::move(next);
    }
    // Passing false makes boosters in the area vanish without firing. It also keeps a colour bomb
    // from firing here, where the shot has no colour to clear.
    for (auto [ar, ac] : area) Pop(ar, ac, false);
    Remove(r, c, false);
    DropFloating();
    return out_;
  }

  // How many same-colour bubbles a bubble at (r, c) would touch (for shots that pop nothing).
  int SameColourNeighbours(int r, int c) const {
    // Meant for a model on which the shot has not been placed. Just the neighbours are read, so
    // the slot itself may lie below the last row.
    int n = 0;
    for (auto [nr, nc] : LevelUtils::NeighbourSlots(r, c)) {
      if (m_.Occupied(nr, nc) && m_.At(nr, nc).cell == Cell::Color && m_.At(nr, nc).color == shotColor_) ++n;
    }
    return n;
  }

 private:
  std::vector<std::pair<int, int>> Group(int r, int c) {
    std::vector<std::pair<int, int>> group{{r, c}};
    std::set<std::pair<int, int>> seen{{r, c}};
    // The vector is both the result and the queue. It grows while it is walked, so the loop goes
    // by index; an iterator would be invalidated by push_back. Iced bubbles of the colour join the
    // group as well, and Pop then breaks their ice.
    for (size_t i = 0; i < group.size(); ++i) {
      for (auto [nr, nc] : LevelUtils::NeighbourSlots(group[i].first, group[i].second)) {
        if (!m_.Occupied(nr, nc)) continue;
        const Slot& s = m_.At(nr, nc);
        if (s.cell == Cell::Color && s.color == shotColor_ && seen.insert({nr, nc}).second) group.push_back({nr, nc});
      }
    }
    return group;
  }

  // Clears a slot and tallies what it held. Ice and iron make no difference here, as those rules
  // belong to Pop, so a falling iron or iced bubble goes whole.
  void Remove(int r, int c, bool fell) {
    Slot& s = m_.At(r, c);
    switch (s.cell) {
      case Cell::Empty: return;
      case Cell::Color:
        // A shot without a colour is also tried as a colour shot, with index -1, when BestShot is
        // first asked about a loaded energy bubble. It must not index the tally.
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

  // The checks run in order: iron stays, ice takes the hit for its bubble, and a booster reached
  // by a match or another booster fires instead of just vanishing. What is left is removed. An
  // empty slot is ignored, so overlapping areas are harmless.
  void Pop(int r, int c, bool fromMatch) {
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
    // Read before Remove, which resets the slot that s refers to; afterwards the cell would always
    // be Empty.
    const bool colour = s.cell == Cell::Color;
    // Leaves hang on row 0 and each is counted once, as its flag is cleared. A fall needs no such
    // step, because DropFloating treats every bubble in row 0 as held.
    if (r == 0 && c < static_cast<int>(m_.leaves.size()) && m_.leaves[static_cast<size_t>(c)]) {
      m_.leaves[static_cast<size_t>(c)] = false;
      ++out_.leaves;
    }
    Remove(r, c, false);
    if (colour) {
      // A popped colour bubble takes the stones beside it. They go through Remove and not Pop, so
      // a stone broken this way does not break the next one.
      for (auto [nr, nc] : LevelUtils::NeighbourSlots(r, c)) {
        if (!m_.Occupied(nr, nc)) continue;
        if (m_.At(nr, nc).cell == Cell::Stone) Remove(nr, nc, false);
      }
    }
  }

  // Collects the booster's area first, then clears the booster, then pops the area. Popping may
  // fire further boosters in turn, so the area has to be fixed before anything in it changes.
  void FireBooster(int r, int c) {
    Cell k = m_.At(r, c).cell;
    m_.At(r, c).cell = Cell::Other;  // it goes with its own area
    std::vector<std::pair<int, int>> area;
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
    // The booster must be gone before its area pops. Two bombs side by side would otherwise set
    // each other off without end; this way each firing empties a slot and the chain runs out.
    Remove(r, c, false);
    // A chained booster may already have emptied some of these slots; Pop checks again and skips
    // them.
    for (auto [ar, ac] : area) Pop(ar, ac, true);
  }

  void DropFloating() {
    // Flood fill from the occupied slots of row 0. Whatever it reaches hangs from the top and
    // stays.
    std::vector<bool> held(m_.slots.size(), false);
    std::vector<std::pair<int, int>> stack;
    for (int c = 0; c < m_.Width(0) && m_.rows > 0; ++c) {
      if (m_.Occupied(0, c)) {
        held[static_cast<size_t>(c)] = true;
        stack.push_back({0, c});
      }
    }
    while (!stack.empty()) {
      auto [r, c] = stack.back();
      stack.pop_back();
      for (auto [nr, nc] : LevelUtils::NeighbourSlots(r, c)) {
        if (!m_.Occupied(nr, nc)) continue;
        size_t i = static_cast<size_t>(nr * m_.columns + nc);
        if (!held[i]) {
          held[i] = true;
          stack.push_back({nr, nc});
        }
      }
    }
    // Starting from the held slots, the scan below meets just the loose bubbles and gathers each
    // connected island once.
    std::vector<bool> seen = held;
    for (int r = 0; r < m_.rows; ++r) {
      for (int c = 0; c < m_.Width(r); ++c) {
        size_t i = static_cast<size_t>(r * m_.columns + c);
        if (seen[i] || !m_.Occupied(r, c)) continue;
        std::vector<std::pair<int, int>> island{{r, c}};
        seen[i] = true;
        bool sticky = false;
        for (size_t k = 0; k < island.size(); ++k) {
          // The pair is copied on purpose: push_back below may move the vector's storage and leave
          // a reference dangling.
          auto [ir, ic] = island[k];
          sticky = sticky || m_.At(ir, ic).cell == Cell::Sticky;
          for (auto [nr, nc] : LevelUtils::NeighbourSlots(ir, ic)) {
            if (!m_.Occupied(nr, nc)) continue;
            size_t j = static_cast<size_t>(nr * m_.columns + nc);
            if (!seen[j]) {
              seen[j] = true;
              island.push_back({nr, nc});
            }
          }
        }
        // A sticky bubble keeps its island up if at least one other bubble hangs with it. Alone it
        // falls like the rest.
        if (sticky && island.size() >= 2) continue;
        for (auto [ir, ic] : island) Remove(ir, ic, true);
      }
    }
  }

  Model m_;
  int shotColor_;
  Outcome out_;
};

// ------------------------------------------------------------------------------- goals

struct GoalNeed {
  enum Kind { Colour, Fish, Leaves } kind;
  int colour = -1;
  int remaining = 0;
};

// Lists what the goals still lack. A remainder may be negative, for instance 20 wanted and 23
// exploded gives -3, and Value skips anything not above zero. Goals of kinds not handled here add
// no entry and so do not steer the bot.
std::vector<GoalNeed> Needs(const LevelInfo& info, const GameState& state) {
  std::vector<GoalNeed> needs;
  for (const auto& g : info.Goals) {
    if (auto* cb = dynamic_cast<const CollectBubblesGoal*>(g.get())) {
      needs.push_back({GoalNeed::Colour, ToIndex(cb->Type), cb->Amount - state.Exploded(cb->Type)});
    } else if (auto* rb = dynamic_cast<const CollectRandomBubblesGoal*>(g.get())) {
      needs.push_back({GoalNeed::Colour, ToIndex(rb->ConcreteType), rb->Amount - state.Exploded(rb->ConcreteType)});
    } else if (auto* fg = dynamic_cast<const CollectCollectablesGoal*>(g.get())) {
      needs.push_back({GoalNeed::Fish, -1, fg->Amount - state.Collected(fg->Type)});
    } else if (auto* lg = dynamic_cast<const CollectLeavesGoal*>(g.get())) {
      needs.push_back({GoalNeed::Leaves, -1, lg->Amount - state.CollectedLeaves});
    }
  }
  return needs;
}

// How many bubbles of each colour the grid holds now.
std::array<int, kNumColorBubbleTypes> ColoursOnGrid(const Model& m) {
  std::array<int, kNumColorBubbleTypes> n{};
  for (const Slot& s : m.slots) {
    if (s.cell == Cell::Color && s.color >= 0) ++n[static_cast<size_t>(s.color)];
  }
  return n;
}

// Each bubble removed is worth 1, a fallen colour bubble 0.5 more, and each one that serves an
// open goal 12 more. Three reds popped and two blues fallen, with 2 reds still needed, give 5 + 1
// + 24 = 30.
double Value(const Outcome& o, const std::vector<GoalNeed>& needs,
             const std::array<int, kNumColorBubbleTypes>& onGrid) {
  double v = o.Removed() + 0.5 * [&] {
    int f = 0;
    for (int x : o.fallen) f += x;
    return f;
  }();
  for (const GoalNeed& n : needs) {
    if (n.remaining <= 0) continue;
    int got = 0;
    switch (n.kind) {
      case GoalNeed::Colour:
        got = o.popped[static_cast<size_t>(n.colour)] + o.fallen[static_cast<size_t>(n.colour)];
        break;
      case GoalNeed::Fish: got = o.fish; break;
      case GoalNeed::Leaves: got = o.leaves; break;
    }
    // Capped at what is still needed, so surplus goal bubbles count no more than others.
    v += 12.0 * std::min(got, n.remaining);
    // A colour no longer on the grid is no longer dealt: taking its last bubbles before the
    // goal is met makes the goal out of reach.
    if (n.kind == GoalNeed::Colour && got < n.remaining) {
      const int left = onGrid[static_cast<size_t>(n.colour)] - o.popped[static_cast<size_t>(n.colour)] -
                       o.fallen[static_cast<size_t>(n.colour)];
      // A penalty and not a ban. It weighs as much as about 41 goal bubbles, so such a shot is
      // still chosen when the other aims are worse or there are none.
      if (left <= 0) v -= 500.0;
    }
  }
  return v;
}

// ------------------------------------------------------------------------------- decisions

// The aims tried, spread evenly over the allowed angles: the screen point a finger presses and
// the direction the shooter takes from it. The shooter and the camera stay put during a level,
// so the table is made once.
struct Aim {
  // Degrees counted from the right-hand horizontal, so 90 is straight up.
  float angle = 0;
  Vec2 screen;
  Vec2 dir;
};

// BestShot keeps pointers to entries of the returned table, so the table must not change while
// shots are compared.
std::vector<Aim> MakeAims(const PlayScene& scene, int steps) {
  std::vector<Aim> aims;
  const float maxAngle = scene.shooter->MaxAngle;
  // MaxAngle is measured from the horizontal, so it bounds the range from below. The quarter
  // degree keeps aims off the limit.
  const float lo = maxAngle + 0.25f, hi = 180.f - maxAngle - 0.25f;
  for (int i = 0; i < steps; ++i) {
    // Half a step in from each end: with MaxAngle 10 and 10 steps the range is 10.25 to 169.75,
    // the spacing 15.95 and the first aim 18.225.
    float angle = lo + (hi - lo) * (static_cast<float>(i) + 0.5f) / static_cast<float>(steps);
    Aim a;
    a.angle = angle;
    a.screen = LevelBot::AimPoint(scene, angle, &a.dir);
    // Tested on the direction the shooter derives from the screen point, which need not match the
    // requested angle exactly. The table may therefore hold fewer aims than steps.
    if (AimGuide::IsSteepEnough(a.dir, maxAngle)) aims.push_back(a);
  }
  return aims;
}

// Values of a shot (see Value): one that takes a group of three or more is worth at least
// kSomethingGoes; the energy bubble is worth a player's while from about a handful.
constexpr double kSomethingGoes = 3.0;
// The energy bubble counts itself, so five more popped bubbles reach this. A single goal bubble
// passes it alone with its 12 extra.
constexpr double kFairHandful = 6.0;

// The very low starting value lets an invalid choice lose to any real one in the comparisons made
// in Play.
struct Choice {
  bool valid = false;
  double value = -1e9;
  float angle = 90;
  Vec2 screen;
  int row = -1, column = -1;
};

// Many aims end in the same slot, so results are kept by slot and the simulation runs once for
// each. On equal values the first in map order wins, meaning the lowest row and then the lowest
// column.
Choice BestShot(const PlayScene& scene, const ShotTracer::Field& field, const Model& model,
                const std::vector<GoalNeed>& needs, int colour, bool energy, const std::vector<Aim>& aims) {
  Choice best;
  const std::array<int, kNumColorBubbleTypes> onGrid = ColoursOnGrid(model);
  std::map<std::pair<int, int>, std::pair<double, const Aim*>> bySlot;
  std::map<std::pair<int, int>, int> hits;
  // Taken once for the whole table, since nothing in the world moves while aims are traced. Each
  // aim then costs little more than its trace.
  const LevelBot::Moment moment = LevelBot::CaptureMoment(scene);
  for (const Aim& aim : aims) {
    LevelBot::Landing landing = LevelBot::Predict(moment, field, aim.dir);
    if (landing.row < 0) continue;
    auto key = std::make_pair(landing.row, landing.column);
    int& count = hits[key];
    ++count;
    auto it = bySlot.find(key);
    if (it == bySlot.end()) {
      Simulation sim(model, colour);
      Outcome o = energy ? sim.EnergyShot(landing.row, landing.column) : sim.ColourShot(landing.row, landing.column);
      double v = Value(o, needs, onGrid);
      // The shot itself counts when it pops, so 0 means it just stuck, and then at most one
      // neighbour can match it. A match in row 5 gives 0.6 - 0.1 = 0.5, no match in row 10 gives
      // -0.2. Both stay well below kSomethingGoes.
      if (!energy && o.Removed() == 0) {
        // Nothing goes: build towards a group, high up rather than low.
        v = 0.6 * Simulation(model, colour).SameColourNeighbours(landing.row, landing.column) -
            0.02 * landing.row;
      }
      bySlot.emplace(key, std::make_pair(v, &aim));
    } else if (count % 2 == 0) {
      // Aim at the middle of the run of aims that land there, not at its edge.
      it->second.second = &aim;
    }
  }
  for (auto& [slot, vs] : bySlot) {
    // A slot reached by only one or two aims sits on a knife's edge: a little less attractive.
    double v = vs.first - (hits[slot] <= 2 ? 0.25 : 0.0);
    if (!best.valid || v > best.value) {
      best = {true, v, vs.second->angle, vs.second->screen, slot.first, slot.second};
    }
  }
  return best;
}

// Gives -1 for null and for bubbles without a colour; Play relies on this to tell a loaded energy
// bubble from a colour bubble.
int ColourOf(const Bubble* b) {
  const ColorBubble* c = b ? b->AsColor() : nullptr;
  return c ? ToIndex(c->Type) : -1;
}

// ------------------------------------------------------------------------------- invariants

void CheckInvariants(const PlayScene& scene, int shot, std::vector<std::string>& failures) {
  // The shot number is part of the line, so duplicates are dropped within one shot while the same
  // trouble after a later shot is a new entry.
  auto fail = [&](const std::string& what) {
    std::string line = "after shot " + std::to_string(shot) + ": " + what;
    if (std::find(failures.begin(), failures.end(), line) == failures.end()) failures.push_back(line);
  };
  const Level* level = scene.logic->GetLevel();
  if (!level) {
    fail("no level");
    return;
  }
  // Catches one bubble stored in two slots, which the row and column test reports for at most one
  // of the two places in its own terms.
  std::set<const Bubble*> seen;
  for (size_t r = 0; r < level->Tiles.size(); ++r) {
    for (size_t c = 0; c < level->Tiles[r].size(); ++c) {
      Bubble* b = level->Tiles[r][c];
      if (!b) continue;
      std::string at = "slot (" + std::to_string(r) + ", " + std::to_string(c) + ")";
      if (b->Row != static_cast<int>(r) || b->Column != static_cast<int>(c)) {
        fail(at + " holds a bubble that thinks it is at (" + std::to_string(b->Row) + ", " +
             std::to_string(b->Column) + ")");
      }
      if (!seen.insert(b).second) fail(at + " holds a bubble that is in another slot too");
      if (!b->gameObject().activeInHierarchy()) fail(at + " holds a bubble that is back in its pool");
      if (b->IsBeingDestroyed) fail(at + " holds a bubble that is being destroyed");
    }
  }
  if (scene.bubbles->NumBubblesLeft < 0) fail("shots left is negative");
  size_t orphans = scene.world->routines().OrphanCount();
  if (orphans > 0) fail(std::to_string(orphans) + " routines run on destroyed objects");
  // Tweens end with their object; between shots only a few run (fades, score numbers, falls).
  // A count that keeps growing means tweens are left behind.
  size_t tweens = Tweens::Of(*scene.world).ActiveCount();
  // The limit grows with the scene: 50 objects allow 264 running tweens.
  if (tweens > 4 * scene.world->objectCount() + 64) {
    fail(std::to_string(tweens) + " tweens still running between shots");
  }
}

}  // namespace

// ------------------------------------------------------------------------------- capture

ShotTracer::Field LevelBot::CaptureField(const PlayScene& scene) {
  // Each circle carries its row and column, which Predict needs to turn a hit into a slot.
  // Inactive bubbles and disabled colliders are left out, so a traced shot passes through them.
  std::vector<ShotTracer::Circle> circles;
  const Level* level = scene.logic->GetLevel();
  if (!level) return {};
  for (int r = 0; r < level->Rows; ++r) {
    for (int c = 0; c < level->WidthOfRow(r); ++c) {
      Bubble* b = level->GetTile(r, c);
      if (!b || !b->gameObject().activeInHierarchy()) continue;
      auto* collider = b->gameObject().GetComponent<CircleCollider2D>();
      if (!collider || !collider->isActiveAndEnabled()) continue;
      circles.push_back({b->Position().xy(), WorldRadius(*collider), r, c, 0});
    }
  }
  return ShotTracer::Field(std::move(circles));
}

ShotTracer::Setup LevelBot::CaptureSetup(const PlayScene& scene, Vec2 direction) {
  ShotTracer::Setup s;
  s.start = scene.bubbles->PrimaryPivotPosition();
  s.direction = direction;
  // The trace advances by the physics step, as flying shots do, so that it meets bubbles at
  // matching positions.
  s.step = scene.world->time.fixedDeltaTime;
  if (Camera* camera = scene.camera) {
    // The side walls are the left and right screen edges, converted to world space.
    s.leftX = camera->ScreenToWorldPoint(Vec3(0, 0, 0)).x;
    s.rightX = camera->ScreenToWorldPoint(Vec3(static_cast<float>(camera->pixelWidth()), 0, 0)).x;
  }
  // Speed and size come from the bubble on the shooter. With none loaded, these fields keep their
  // defaults.
  if (Bubble* b = scene.bubbles->CurrentBubble()) {
    s.speed = b->Speed;
    s.shotWidth = SpriteWidth(*b);
    if (auto* collider = b->gameObject().GetComponent<CircleCollider2D>()) s.shotRadius = WorldRadius(*collider);
  }
  if (scene.top) {
    s.hasTop = true;
    s.topY = scene.top->LowerEdge();
  }
  return s;
}

// Gathers what predictions from one state of the game share. It refers to the live level and
// copies the rest, so take a new one after the grid or the scroll changes.
LevelBot::Moment LevelBot::CaptureMoment(const PlayScene& scene) {
  Moment m;
  m.level = scene.logic->GetLevel();
  // The upward direction is a placeholder; Predict overwrites it for each aim.
  m.setup = CaptureSetup(scene, {0, 1});
  m.layout = scene.logic->LayoutInfo();
  m.screenMiddleY = LevelUtils::ScreenMiddleY();
  m.scrolledHeight = Preferences::GetFloat("scrolled_height", 0.f);
  const TilePositions* positions = scene.logic->GetTilePositions();
  if (m.level && positions && !positions->empty()) {
    m.topRow = (*positions)[0];
    // Cut to the number of slots in row 0, so that a top column chosen from these positions exists
    // in the grid.
    m.topRow.resize(std::min(m.topRow.size(), m.level->Tiles.empty() ? size_t{0} : m.level->Tiles[0].size()));
  }
  return m;
}

LevelBot::Landing LevelBot::Predict(const PlayScene& scene, const ShotTracer::Field& field, Vec2 direction) {
  // For a single prediction. Callers with many directions should capture the Moment once and use
  // the other overload.
  return Predict(CaptureMoment(scene), field, direction);
}

// Traces the flight, then asks the same slot rules for a bubble hit or a top hit. When the flight
// ends elsewhere or no slot is found, row and column keep their initial values and the flight is
// still returned.
LevelBot::Landing LevelBot::Predict(const Moment& m, const ShotTracer::Field& field, Vec2 direction) {
  Landing landing;
  ShotTracer::Setup setup = m.setup;
  setup.direction = direction;
  landing.flight = ShotTracer::Trace(setup, field);
  if (!m.level) return landing;
  std::optional<EmptyTileInfo> slot;
  Vec2 at = landing.flight.position.xy();
  if (landing.flight.hit == ShotTracer::Hit::Bubble) {
    const ShotTracer::Circle& c = field.circles()[static_cast<size_t>(landing.flight.circle)];
    slot = ShotTracer::ChooseLandingSlot(*m.level, c.row, c.column, m.layout, at, m.screenMiddleY, m.scrolledHeight);
  } else if (landing.flight.hit == ShotTracer::Hit::Top) {
    // A negative column means no top slot fits, and the landing then stays without a slot.
    int column = ShotTracer::ChooseTopColumn(m.topRow, at);
    if (column >= 0) {
      slot = ShotTracer::ChooseLandingSlot(*m.level, 0, column, m.layout, at, m.screenMiddleY, m.scrolledHeight);
    }
  }
  if (slot) {
    landing.row = slot->Row;
    landing.column = slot->Column;
  }
  return landing;
}

// Follows the ray from the shooter to just inside the edge of the view, so the finger stays on the
// screen. The angle must lie strictly between 0 and 180 degrees, because the height is divided by
// its sine.
Vec2 LevelBot::AimPoint(const PlayScene& scene, float angleDegrees, Vec2* direction) {
  Camera* camera = scene.camera;
  Vec3 s = scene.shooter->transform().position();
  Vec2 d{std::cos(angleDegrees * kDeg2Rad), std::sin(angleDegrees * kDeg2Rad)};
  Rect view = camera->WorldRect();
  const float margin = 0.05f;
  // The nearest edge wins. With the shooter at y = -4 and the top of the view at 5, an upward ray
  // gets t = 8.95. The small thresholds below skip the sides for a near-vertical ray, where the
  // division would blow up.
  float t = (view.y + view.height - margin - s.y) / d.y;
  if (d.x > 1e-6f) t = std::min(t, (view.x + view.width - margin - s.x) / d.x);
  if (d.x < -1e-6f) t = std::min(t, (view.x + margin - s.x) / d.x);
  Vec2 world = s.xy() + d * t;
  Vec3 screen = camera->WorldToScreenPoint(Vec3(world.x, world.y, 0));
  Vec2 point{screen.x, screen.y};
  if (direction) *direction = scene.shooter->AimDirectionFor(point);
  return point;
}

// ------------------------------------------------------------------------------- playing

BotRun LevelBot::Play(int levelNumber, uint64_t seed, const Options& options) {
  BotRun run;
  run.level = levelNumber;
  run.seed = seed;

  MemoryPreferences prefs;
  // The run starts from empty preferences and leaves the caller's untouched. The store is declared
  // outside the block below, so it outlives the app that reads it.
  PreferencesStore* previousStore = &Preferences::Store();
  Preferences::SetStore(&prefs);
  {
    HeadlessApp app(options.frameSeconds);
    World& world = app.world();
    // Seeded before the scene is built, so draws made while building repeat for the same seed too.
    world.random.Seed(seed);
    // Shots in flight are moved once per physics step; a frame holds one step or more.
    // The tuning record is read once for all runs of the process.
    static const std::shared_ptr<GameConfiguration> config =
        std::make_shared<GameConfiguration>(LoadGameConfiguration());
    PlayScene scene = PlayScene::Build(world, config);
    // Every run is recorded (it costs next to nothing), so that a run played with --record-replay
    // is the very run played without it: the recorder seeds the dealing when the level is built.
    auto& recorder = scene.field->gameObject().AddComponent<ReplayRecorder>();
    recorder.FixedSeed = seed;
    recorder.Attach(*scene.field, *scene.bubbles, *scene.logic);

    std::vector<std::string> errors;
    // The sink holds a reference to errors and must be replaced before that vector goes away.
    // Errors that mention popups are left out.
    Log::Sink previousSink = Log::SetSink([&errors](LogLevel level, std::string_view line) {
      if (level == LogLevel::Error && line.find("Popups/") == std::string_view::npos && line.find("popup") == std::string_view::npos) errors.emplace_back(line);
    });

    auto fail = [&run](const std::string& what) {
      if (std::find(run.failures.begin(), run.failures.end(), what) == run.failures.end()) run.failures.push_back(what);
    };

    if (!scene.StartLevel(levelNumber)) {
      fail("level " + std::to_string(levelNumber) + " could not be started");
    } else {
      GameLogic& logic = *scene.logic;
      PlayField& screen = *scene.field;
      bool winShowable = false;
      // Without an end sequence the win can be shown at once; otherwise the flag waits for
      // EndSequenceFinished.
      Connection wonConnection = screen.Won.Connect([&](const LevelWon& won) { winShowable = !won.EndSequence; });
      Connection endConnection = screen.EndSequenceFinished.Connect([&] { winShowable = true; });
      PlayerBubbles& queue = *scene.bubbles;
      auto decided = [&] { return logic.GameWon || logic.GameLost; };
      // The bot shoots the moment the game accepts a shot, as a quick player does: a release of
      // the input while the last shot or anything it started is still going shows up below.
      auto canShoot = [&] { return screen.CanPlayerShoot() && queue.CurrentBubble() && !queue.IsSwapping(); };

      if (!app.RunUntil([&] { return canShoot() || decided(); }, 2.0)) fail("the first shot was never allowed");
      // A bound against a loop that never reaches a verdict. Energy shots do not count towards it.
      const int maxShots = queue.NumBubblesLeft + 200;
      const std::vector<Aim> aims = MakeAims(scene, options.aimSteps);
      Random hand(seed * 7919u + 17u);  // the player's hand, apart from the game's randomness
      int shots = 0;
      // A pass either fires one shot or changes the loaded bubble and starts over with fresh
      // copies. The first failure ends the play, as later ones would likely follow from it.
      while (!decided() && run.failures.empty() && shots < maxShots) {
        Bubble* current = queue.CurrentBubble();
        if (!current) break;
        const LevelInfo& info = *logic.GetLevelInfo();
        std::vector<GoalNeed> needs = Needs(info, logic.GameState);
        ShotTracer::Field field = CaptureField(scene);
        Model model = Capture(*logic.GetLevel(), logic.GetLeaves());

        Choice here = BestShot(scene, field, model, needs, ColourOf(current), false, aims);
        // The energy bubble when the orb is full and it does more.
        if (options.useEnergy && queue.IsEnergyOrbFull() && !queue.IsSpecialBubbleActive) {
          Choice energy = BestShot(scene, field, model, needs, -1, true, aims);
          // The two modes differ: with 6 for the loaded bubble and 7.5 for energy, a bot with
          // player habits takes the energy, while the other wants more than 8.
          const bool worth = options.playerHabits
                                 ? energy.value >= kFairHandful && (here.value < kSomethingGoes || energy.value > here.value)
                                 : energy.value > here.value + 2.0;
          if (energy.valid && worth) {
            PlayerBubbles* pb = &queue;
            Vec3 orb = pb->EnergyOrb ? pb->EnergyOrb->transform().position() : Vec3{};
            Vec3 at = scene.camera->WorldToScreenPoint(orb);
            app.Tap({at.x, at.y});
            app.RunUntil([&] { return queue.IsSpecialBubbleActive && canShoot(); }, 1.0);
            app.RunFor(0.25);  // its way to the shooter
            // If the tap did not bring the energy bubble, the pass goes on with the colour shot
            // already worked out.
            if (queue.IsSpecialBubbleActive) {
              ++run.energyShots;
              continue;  // decide again with the energy bubble on the shooter
            }
          }
        }
        if (queue.IsSpecialBubbleActive && ColourOf(current) < 0) {
          // The first result treated the loaded bubble as a colour shot without a colour, so it is
          // worked out again with the energy effect.
          here = BestShot(scene, field, model, needs, -1, true, aims);
        } else if (options.useSwap && queue.SecondaryBubble() && !queue.IsSpawning() &&
                   ColourOf(queue.SecondaryBubble()) != ColourOf(current)) {
          Choice other = BestShot(scene, field, model, needs, ColourOf(queue.SecondaryBubble()), false,
                                  aims);
          // Both rules prevent swapping back and forth, since after a swap the two values trade
          // places and the test fails. With 4 here and 20 for the other, the plain bot swaps,
          // while one with habits keeps a shot that already takes something.
          const bool better = options.playerHabits ? here.value < kSomethingGoes && other.value >= kSomethingGoes
                                                   : other.value > here.value + 1.0;
          if (other.valid && better) {
            Vec3 at = scene.camera->WorldToScreenPoint(queue.SecondaryBubble()->Position());
            app.Tap({at.x, at.y});
            app.RunUntil([&] { return !queue.IsSwapping() && canShoot(); }, 1.0);
            ++run.swaps;
            continue;  // decide again with the swapped bubble
          }
        }
        if (!here.valid) {
          // Nothing traced lands anywhere (should not happen): shoot straight up.
          here.screen = AimPoint(scene, 90.f);
        } else if (options.aimErrorDegrees > 0) {
          const float maxAngle = scene.shooter->MaxAngle + 0.1f;
          float a = here.angle + hand.Range(-options.aimErrorDegrees, options.aimErrorDegrees);
          // The error may push the aim past the limit, so it is held just inside: with MaxAngle
          // 10, an angle of 8 becomes 10.1.
          here.screen = AimPoint(scene, std::clamp(a, maxAngle, 180.f - maxAngle));
        }

        // Must come before the press, while LastShotBubble still means the previous shot.
        if (Bubble* last = queue.LastShotBubble.get(); last && last->IsShooting()) {
          fail("the input was released while shot " + std::to_string(shots) + " was still in flight");
          break;
        }
        if (logic.IsResolving() || scene.scroll->IsBusy()) {
          fail("the input was released while shot " + std::to_string(shots) +
               " was still resolving (waves, drops, a void chain or the scroll)");
          break;
        }
        // Remembered before the release, which changes both: the flag decides whether the shot is
        // counted, and the pointer shows whether it was fired.
        const bool special = queue.IsSpecialBubbleActive;
        Bubble* loaded = queue.CurrentBubble();
        // Each input gets a frame of its own, so the game sees press, drag and release in turn.
        // The press has to be handled first, because it switches the shooter on for this aim.
        app.Press(here.screen);
        app.Step();
        app.Move(here.screen);
        app.Step();
        app.Release(here.screen);
        app.Step();
        // A fired shot leaves the shooter, so the same bubble still being current means the
        // release did nothing.
        if (!loaded || queue.CurrentBubble() == loaded) {
          Vec3 w = scene.camera->ScreenToWorldPoint(Vec3(here.screen.x, here.screen.y, 0));
          fail("shot " + std::to_string(shots + 1) + " was not fired by the shooter (aim at " +
               std::to_string(w.x) + ", " + std::to_string(w.y) + "; shooter " +
               (scene.shooter->IsInputEnabled() ? "on" : "off") + ", guide " +
               (scene.shooter->AreDotsHidden() ? "hidden" : "shown") + ", can shoot " +
               (screen.CanPlayerShoot() ? "yes" : "no") + " locked " + std::to_string(screen.IsInputLocked) +
               " started " + std::to_string(logic.GameStarted) + " covered " + std::to_string(screen.covered()) +
               " left " + std::to_string(queue.NumBubblesLeft) + " chaining " + std::to_string(logic.IsChainingVoids) +
               " resolving " + std::to_string(logic.IsResolving()) + ")");
          break;
        }
        if (!special) ++shots;
        run.shotsUsed = shots;
        if (!app.RunUntil([&] { return canShoot() || decided(); }, 5.0)) {
          fail("input still locked 5 s after shot " + std::to_string(shots));
        }
        CheckInvariants(scene, shots, run.failures);
        // With no shots left the game has to decide by itself, so it gets time for the last
        // effects to finish.
        if (queue.NumBubblesLeft == 0 && !decided()) {
          app.RunUntil(decided, 5.0);
          if (!decided()) fail("no verdict 5 s after the last shot");
        }
      }
      // Read before the win branch runs the game on, where the shots left are used up for points.
      run.shotsLeft = queue.NumBubblesLeft;
      if (logic.GameWon) {
        run.won = true;
        // The shots left pop for points; the win can be shown after the last of them.
        auto asked = [&] { return winShowable; };
        // The wait grows with the shots still to pop: 20 left allow 10 seconds.
        if (!app.RunUntil(asked, 5.0 + 0.25 * queue.NumBubblesLeft)) fail("the win was never ready to be shown");
        app.RunFor(0.1);
        CheckInvariants(scene, shots, run.failures);
      }
      // Read after the end sequence, so points from the leftover shots are included and can still
      // earn a star.
      run.score = logic.GameState.Score;
      const LevelInfo& info = *logic.GetLevelInfo();
      if (run.won) {
        run.stars = run.score >= info.Star3Score ? 3 : run.score >= info.Star2Score ? 2 : run.score >= info.Star1Score ? 1 : 0;
      }
    }
    // Logged errors become failures at this point and not during play, so they do not cut a run
    // short.
    for (const std::string& e : errors) fail("logged: " + e);
    Log::SetSink(std::move(previousSink));
    // Taken inside the block, because the recorder belongs to the scene and goes away with the
    // app.
    if (options.record) run.replay = recorder.replay();
  }
  // The app is destroyed by now, so nothing of the run can write to the caller's store. The breaks
  // above leave just the loop, so they reach this line too.
  Preferences::SetStore(previousStore);
  return run;
}

}  // namespace bg
