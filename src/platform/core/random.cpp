#include "platform/core/random.h"

namespace bg {

int Random::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  // Own mapping (not std::uniform_int_distribution) so sequences match across standard libraries.
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
  uint64_t limit = UINT64_MAX - UINT64_MAX % span;
  uint64_t v;
  do {
    v = engine_();
  } while (v >= limit);
  return static_cast<int>(static_cast<int64_t>(minInclusive) + static_cast<int64_t>(v % span));
}

float Random::Range(float minInclusive, float maxInclusive) {
  if (maxInclusive <= minInclusive) return minInclusive;
  // 24 random bits over [0, 2^24] inclusive at both ends.
  uint64_t v = engine_() % ((1ULL << 24) + 1);
  float t = static_cast<float>(v) / static_cast<float>(1 << 24);
  return minInclusive + (maxInclusive - minInclusive) * t;
}

}  // namespace bg
