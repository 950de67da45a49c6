#pragma once
// The random source of what only shows: a blink, a falling bubble's push, particles. It is apart from
// the world's own source (World::random, seeded per level attempt), which deals the colours: a
// look drawn on a frame timer takes a different count of numbers at another frame rate, and
// would otherwise change the bubbles a replay deals. Seeded with a constant, one per world.

#include "platform/core/random.h"
#include "platform/core/world.h"

namespace bg {

class LooksRandom final : public Subsystem {
 public:
  explicit LooksRandom(World&) {}
  static Random& Of(World& world) { return world.GetSubsystem<LooksRandom>().random_; }

 private:
  Random random_{0x100c5eedULL};
};

}  // namespace bg
