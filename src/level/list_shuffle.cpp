#include "level/list_shuffle.h"

#include <random>

#include "platform/core/world.h"

namespace bg {

Random& ListShuffle::Generator() {
  if (World* w = World::Current()) return w->random;
  static Random fallback{std::random_device{}()};
  return fallback;
}

}  // namespace bg
