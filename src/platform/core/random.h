#pragma once
// The one seedable random generator of the game, so that a test or a replay is repeatable.

#include <cstdint>
#include <random>

namespace bg {

class Random {
 public:
  explicit Random(uint64_t seed = 0x5eed5eedULL) : engine_(seed) {}
  void Seed(uint64_t seed) { engine_.seed(seed); }
  // Uniform integer in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
  int Range(int minInclusive, int maxExclusive);
  // Uniform float in [minInclusive, maxInclusive].
  float Range(float minInclusive, float maxInclusive);
  float Value() { return Range(0.f, 1.f); }
  uint64_t NextU64() { return engine_(); }

 private:
  std::mt19937_64 engine_;
};

}  // namespace bg
