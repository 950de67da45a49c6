#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/tween/catmull_rom_path.h"

namespace bg {
namespace {

bool Finite(Vec3 p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

TEST(CatmullRomPathTest, PassesThroughEveryPointAtEvenSpeedAndEndsOnTheLast) {
  const Vec3 pivot{-1.2f, -3.4f, 0};
  const std::vector<std::vector<Vec3>> cases = {
      // the dealt bubble's hop from the secondary pivot to the primary one
      {pivot, pivot + Vec3{1.5f, 0.5f, 0}, {0.9f, -3.4f, 0}},
      // unevenly spaced with a sharp turn: the centripetal form must not loop or overshoot
      {{0, 0, 0}, {0.05f, 0.02f, 0}, {4, 0, 0}, {4.1f, 3, 0}, {0, 3.3f, 0.5f}},
      {{2, 2, 0}, {-3, 7, 0}},  // two points: a straight line
  };
  for (const auto& points : cases) {
    SCOPED_TRACE(points.size());
    CatmullRomPath path(points);
    ASSERT_EQ(path.points().size(), points.size());
    for (int i = 0; i < path.segmentCount(); ++i) {
      EXPECT_EQ(path.PointOnSegment(i, 0.f), points[static_cast<size_t>(i)]);
      EXPECT_EQ(path.PointOnSegment(i, 1.f), points[static_cast<size_t>(i) + 1]);
    }
    EXPECT_EQ(path.Evaluate(0.f), points.front());
    EXPECT_EQ(path.Evaluate(1.f), points.back());
    EXPECT_EQ(path.Evaluate(7.f), points.back());

    float chords = 0;
    for (size_t i = 1; i < points.size(); ++i) chords += Vec3::Distance(points[i - 1], points[i]);
    EXPECT_GE(path.Length(), chords - 1e-4f);
    EXPECT_LT(path.Length(), chords * 1.3f);  // no loops

    // Equal steps of s cover equal lengths of the curve.
    const int steps = 64;
    float shortest = 1e9f, longest = 0;
    Vec3 previous = path.Evaluate(0.f);
    for (int k = 1; k <= steps; ++k) {
      const Vec3 p = path.Evaluate(static_cast<float>(k) / steps);
      ASSERT_TRUE(Finite(p));
      const float d = Vec3::Distance(previous, p);
      shortest = std::min(shortest, d);
      longest = std::max(longest, d);
      previous = p;
    }
    EXPECT_LT(longest / shortest, 1.1f);
    EXPECT_NEAR(longest * steps, path.Length(), path.Length() * 0.1f);
  }
}

TEST(CatmullRomPathTest, RepeatedPointsAreMergedAndDegenerateListsStayPut) {
  CatmullRomPath repeated({{0, 0, 0}, {0, 0, 0}, {1, 1, 0}, {1, 1.0001f, 0}, {1, 1, 0}, {2, 0, 0}});
  EXPECT_EQ(repeated.points().size(), 3u);
  for (int k = 0; k <= 20; ++k) EXPECT_TRUE(Finite(repeated.Evaluate(k / 20.f)));
  EXPECT_EQ(repeated.Evaluate(1.f), (Vec3{2, 0, 0}));

  // The end stays exact even when it is merged into a point just before it.
  CatmullRomPath nearEnd({{0, 0, 0}, {3, 0, 0}, {3.0002f, 0, 0}});
  EXPECT_EQ(nearEnd.Evaluate(1.f), (Vec3{3.0002f, 0, 0}));

  CatmullRomPath single({{5, 6, 7}});
  EXPECT_EQ(single.Evaluate(0.5f), (Vec3{5, 6, 7}));
  EXPECT_EQ(single.Length(), 0.f);
  CatmullRomPath empty(std::vector<Vec3>{});
  EXPECT_EQ(empty.Evaluate(0.5f), Vec3{});
}

}  // namespace
}  // namespace bg
