#include "level/list_shuffle.h"

#include "platform/core/world.h"

namespace bg {

Random& ListShuffle::Generator() {
  if (World* w = World::Current()) return w->random;
  // No world (a tool's shuffle): a fixed seed, so that it repeats too.
  static Random fallback;
  return fallback;
}

}  // namespace bg
