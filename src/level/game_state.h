#pragma once
// The tally of one level attempt: score and what was collected. It counts the collected events
// of the event bus, so it is registered for all three kinds from its creation until it goes.

#include <map>

#include "level/bubble_types.h"
#include "level/event_manager.h"
#include "level/events.h"

namespace bg {

class GameState : public IEventListener<BubblesCollectedEvent>,
                  public IEventListener<CollectablesCollectedEvent>,
                  public IEventListener<LeavesCollectedEvent> {
 public:
  GameState();
  ~GameState() override;
  GameState(const GameState&) = delete;
  GameState& operator=(const GameState&) = delete;

  int Score = 0;
  std::map<ColorBubbleType, int> ExplodedBubbles;  // every colour present, 0 by default
  std::map<CollectableBubbleType, int> CollectedCollectables;
  int CollectedLeaves = 0;

  // Zero score and counts; every colour and collectable is entered with 0.
  void Reset();

  void HandleEvent(const BubblesCollectedEvent& e) override;
  void HandleEvent(const CollectablesCollectedEvent& e) override;
  void HandleEvent(const LeavesCollectedEvent& e) override;

  int Exploded(ColorBubbleType type) const;
  int Collected(CollectableBubbleType type) const;
};

}  // namespace bg
