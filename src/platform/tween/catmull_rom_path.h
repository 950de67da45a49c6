#pragma once
// A smooth curve through a list of points: centripetal Catmull-Rom (alpha 0.5), which never
// forms cusps or loops between close points, with end tangents taken by mirroring the
// neighbouring point. It passes through every point and is walked at constant speed, so the
// bubble dealt along "pivot, pivot + (1.5, 0.5), primary pivot" moves evenly over its 0.2 s.

#include <vector>

#include "platform/core/math.h"

namespace bg {

class CatmullRomPath {
 public:
  CatmullRomPath() = default;
  // A point closer than a thousandth of a unit to the one before it is merged into it (it would
  // make a segment of no length); the last point always stays exact. An empty list gives a
  // path that stays at the origin.
  explicit CatmullRomPath(std::vector<Vec3> points);

  const std::vector<Vec3>& points() const { return points_; }
  int segmentCount() const { return static_cast<int>(points_.size()) - 1; }
  float Length() const { return length_; }

  // The point at fraction s of the path's length; s is clamped to [0, 1] and the ends are the
  // first and the last point exactly.
  Vec3 Evaluate(float s) const;
  // The point at curve parameter u in [0, 1] of segment i (from points[i] to points[i + 1]).
  Vec3 PointOnSegment(int i, float u) const;

 private:
  // Control points and knots of one segment, worked out once.
  struct Segment {
    Vec3 p0, p1, p2, p3;
    float t1, t2, t3;  // t0 is 0
  };
  struct Sample {
    float distance;  // from the start, along the curve
    int segment;
    float u;
  };
  std::vector<Vec3> points_;
  std::vector<Segment> segments_;
  std::vector<Sample> samples_;
  float length_ = 0;
};

}  // namespace bg
