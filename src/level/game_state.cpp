/*
 * Keeps the counts of a level attempt and answers whether goals are met. Events raised on the bus
 * reach the HandleEvent overloads, which add to the counts, and each goal's IsComplete compares a
 * count with its Amount. Goals hold no progress of their own, so Reset also sets every goal's
 * progress back to zero.
 */
#include "level/game_state.h"

#include <string>

#include "level/level_goal.h"

namespace bg {

GameState::GameState() {
  EventManager::RegisterListener<BubblesCollectedEvent>(this);
  EventManager::RegisterListener<CollectablesCollectedEvent>(this);
  EventManager::RegisterListener<LeavesCollectedEvent>(this);
  Reset();
}

// The bus is process-wide and outlives screens; a tally that goes must not stay on it.
GameState::~GameState() {
  EventManager::UnregisterListener<BubblesCollectedEvent>(this);
  EventManager::UnregisterListener<CollectablesCollectedEvent>(this);
  EventManager::UnregisterListener<LeavesCollectedEvent>(this);
}

void GameState::Reset() {
  Score = 0;
  ExplodedBubbles.clear();
  CollectedCollectables.clear();
  CollectedLeaves = 0;
  // Relies on the enum values running from 0 without gaps up to the count.
  for (int i = 0; i < kNumColorBubbleTypes; ++i) ExplodedBubbles[static_cast<ColorBubbleType>(i)] = 0;
  for (int i = 0; i < kNumCollectableBubbleTypes; ++i) {
    CollectedCollectables[static_cast<CollectableBubbleType>(i)] = 0;
  }
}

// The index operator creates a missing entry at 0 before adding, so a type that Reset did not
// enter is still counted.
void GameState::HandleEvent(const BubblesCollectedEvent& e) { ExplodedBubbles[e.Type] += e.Amount; }
void GameState::HandleEvent(const CollectablesCollectedEvent& e) { CollectedCollectables[e.Type] += e.Amount; }
void GameState::HandleEvent(const LeavesCollectedEvent& e) { CollectedLeaves += e.Amount; }

// Uses find because the index operator would insert an entry and cannot be used in a const method.
int GameState::Exploded(ColorBubbleType type) const {
  auto it = ExplodedBubbles.find(type);
  return it == ExplodedBubbles.end() ? 0 : it->second;
}

int GameState::Collected(CollectableBubbleType type) const {
  auto it = CollectedCollectables.find(type);
  return it == CollectedCollectables.end() ? 0 : it->second;
}

// --- goals

namespace {
std::string LowerName(std::string_view name) {
  std::string s(name);
  // Changes ASCII capitals only; other bytes pass through unchanged.
  for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return s;
}
}  // namespace

std::string CollectBubblesGoal::ToString() const {
  // The bg:: prefix is needed, since the member ToString would otherwise hide the free function.
  return "Collect " + std::to_string(Amount) + " " + LowerName(bg::ToString(Type)) + " bubbles";
}
// At least, not exactly: with Amount 10, going from 9 to 12 in one match still completes the goal.
bool CollectBubblesGoal::IsComplete(const GameState& state) const { return state.Exploded(Type) >= Amount; }

std::string CollectRandomBubblesGoal::ToString() const {
  return "Collect " + std::to_string(Amount) + " " + LowerName(bg::ToString(Type)) + " bubbles";
}
// Counts the colour the random order gave this goal, not the colour its name suggests.
bool CollectRandomBubblesGoal::IsComplete(const GameState& state) const {
  return state.Exploded(ConcreteType) >= Amount;
}

std::string CollectCollectablesGoal::ToString() const {
  return "Collect " + std::to_string(Amount) + " collectables";
}
bool CollectCollectablesGoal::IsComplete(const GameState& state) const { return state.Collected(Type) >= Amount; }

std::string CollectLeavesGoal::ToString() const { return "Collect " + std::to_string(Amount) + " leaves"; }
bool CollectLeavesGoal::IsComplete(const GameState& state) const { return state.CollectedLeaves >= Amount; }

}  // namespace bg
