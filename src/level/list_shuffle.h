#pragma once
// The shuffle that draws a level's random colour order.

#include <utility>
#include <vector>

#include "platform/core/random.h"

namespace bg {

class ListShuffle {
 public:
  // In place, Fisher-Yates from the end.
  template <class T>
  static void Shuffle(std::vector<T>& list) {
    Random& random = Generator();
    int n = static_cast<int>(list.size());
    while (n > 1) {
      int k = random.Range(0, n);
      --n;
      std::swap(list[static_cast<size_t>(k)], list[static_cast<size_t>(n)]);
    }
  }

  // The shared generator: the current world's (so a seeded test or replay repeats), or a
  // process-wide one seeded once at first use when no world exists.
  static Random& Generator();
};

}  // namespace bg
