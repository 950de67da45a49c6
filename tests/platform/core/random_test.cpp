/*
 * Checks a seeded generator for repeatable sequences and for the bounds of its integer and float
 * ranges.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/core/random.h"

namespace bg {
namespace {

TEST(RandomTest, TheSameSeedGivesTheSameSequence) {
  Random a(42), b(42), c(43);
  bool differs = false;
  for (int i = 0; i < 100; ++i) {
    int x = a.Range(0, 1000);
    EXPECT_EQ(x, b.Range(0, 1000));
    differs |= x != c.Range(0, 1000);
  }
  EXPECT_TRUE(differs);
}

TEST(RandomTest, RangesKeepToTheirBounds) {
  Random r(7);
  std::set<int> seen;
  // With 2000 draws over the five values -2 to 2, missing one by chance is practically impossible,
  // so five distinct values show that the whole range is reachable.
  for (int i = 0; i < 2000; ++i) {
    int v = r.Range(-2, 3);  // upper bound excluded
    ASSERT_GE(v, -2);
    ASSERT_LT(v, 3);
    seen.insert(v);
    float f = r.Range(1.0f, 1.5f);  // both bounds included
    ASSERT_GE(f, 1.0f);
    ASSERT_LE(f, 1.5f);
  }
  EXPECT_EQ(seen.size(), 5u);
  EXPECT_EQ(r.Range(4, 4), 4);  // empty ranges give their lower bound
  EXPECT_EQ(r.Range(4, 1), 4);
  EXPECT_EQ(r.Range(2.f, 2.f), 2.f);
}

}  // namespace
}  // namespace bg
