#pragma once
// What a level asks of the player. Goals are part of a level definition; each one reads the
// per-level tally to tell whether it is met.

#include <string>

#include "level/bubble_types.h"

namespace bg {

class GameState;

class LevelGoal {
 public:
  virtual ~LevelGoal() = default;
  // The text shown to the player, for example "Collect 20 red bubbles".
  virtual std::string ToString() const = 0;
  virtual bool IsComplete(const GameState& state) const = 0;
};

class CollectBubblesGoal : public LevelGoal {
 public:
  CollectBubblesGoal() = default;
  CollectBubblesGoal(ColorBubbleType type, int amount) : Type(type), Amount(amount) {}
  ColorBubbleType Type = ColorBubbleType::Black;
  int Amount = 0;
  std::string ToString() const override;
  bool IsComplete(const GameState& state) const override;
};

// Collect bubbles of the colour that the level's random colour order gives to `Type`.
// `ConcreteType` is filled in when the level starts; it is never authored.
class CollectRandomBubblesGoal : public LevelGoal {
 public:
  CollectRandomBubblesGoal() = default;
  CollectRandomBubblesGoal(RandomBubbleType type, int amount) : Type(type), Amount(amount) {}
  RandomBubbleType Type = RandomBubbleType::Random1;
  ColorBubbleType ConcreteType = ColorBubbleType::Black;
  int Amount = 0;
  std::string ToString() const override;
  bool IsComplete(const GameState& state) const override;
};

class CollectCollectablesGoal : public LevelGoal {
 public:
  CollectCollectablesGoal() = default;
  CollectCollectablesGoal(CollectableBubbleType type, int amount) : Type(type), Amount(amount) {}
  CollectableBubbleType Type = CollectableBubbleType::Fish;
  int Amount = 0;
  std::string ToString() const override;
  bool IsComplete(const GameState& state) const override;
};

class CollectLeavesGoal : public LevelGoal {
 public:
  CollectLeavesGoal() = default;
  explicit CollectLeavesGoal(int amount) : Amount(amount) {}
  int Amount = 0;
  std::string ToString() const override;
  bool IsComplete(const GameState& state) const override;
};

}  // namespace bg
