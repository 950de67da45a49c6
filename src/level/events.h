#pragma once
// What the play logic announces as things leave the grid (one event per bubble, fish or leaf,
// Amount 1). The per-level tally and the goal counters listen to them.

#include "level/bubble_types.h"

namespace bg {

struct BubblesCollectedEvent {
  ColorBubbleType Type = ColorBubbleType::Black;
  int Amount = 0;
};

struct CollectablesCollectedEvent {
  CollectableBubbleType Type = CollectableBubbleType::Fish;
  int Amount = 0;
};

struct LeavesCollectedEvent {
  int Amount = 0;
};

}  // namespace bg
