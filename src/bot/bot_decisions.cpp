#include "bot/bot_decisions.h"

#include <algorithm>
#include <map>

#include "level/level_goal.h"

namespace bg::bot {

std::vector<GoalNeed> Needs(const LevelInfo& info, const GameState& state) {
  std::vector<GoalNeed> needs;
  for (const auto& g : info.Goals) {
    if (g->IsComplete(state)) continue;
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

std::array<int, kNumColorBubbleTypes> ColoursOnGrid(const Model& m) {
  std::array<int, kNumColorBubbleTypes> n{};
  for (const Slot& s : m.slots) {
    if (s.cell == Cell::Color && s.color >= 0) ++n[static_cast<size_t>(s.color)];
  }
  return n;
}

double Value(const Outcome& o, const std::vector<GoalNeed>& needs, const std::array<int, kNumColorBubbleTypes>& onGrid) {
  double v = o.Removed() + 0.5 * o.Fallen();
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
    v += 12.0 * std::min(got, n.remaining);
    // A colour no longer on the grid is no longer dealt: taking its last bubbles before the
    // goal is met makes the goal out of reach.
    if (n.kind == GoalNeed::Colour && got < n.remaining) {
      const int left = onGrid[static_cast<size_t>(n.colour)] - o.popped[static_cast<size_t>(n.colour)] -
                       o.fallen[static_cast<size_t>(n.colour)];
      if (left <= 0) v -= 500.0;
    }
  }
  return v;
}

Choice BestShot(const Model& model, const std::vector<GoalNeed>& needs, int colour, bool energy,
                const std::vector<Aim>& aims, const LandingOf& landing) {
  Choice best;
  const std::array<int, kNumColorBubbleTypes> onGrid = ColoursOnGrid(model);
  std::map<std::pair<int, int>, std::pair<double, const Aim*>> bySlot;
  std::map<std::pair<int, int>, int> hits;
  for (const Aim& aim : aims) {
    const std::pair<int, int> key = landing(aim);
    if (key.first < 0) continue;
    int& count = hits[key];
    ++count;
    auto it = bySlot.find(key);
    if (it == bySlot.end()) {
      Simulation sim(model, colour);
      Outcome o = energy ? sim.EnergyShot(key.first, key.second) : sim.ColourShot(key.first, key.second);
      double v = Value(o, needs, onGrid);
      if (!energy && o.Removed() == 0) {
        // Nothing goes: build towards a group, high up rather than low.
        v = 0.6 * Simulation(model, colour).SameColourNeighbours(key.first, key.second) - 0.02 * key.first;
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

}  // namespace bg::bot
