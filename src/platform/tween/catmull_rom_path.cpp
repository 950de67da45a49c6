/*
 * Builds a smooth curve through the given points and finds positions on it by the share of its
 * length covered, so equal steps of s move about equal distances. The constructor thins the
 * points, prepares each segment's neighbours and knots, and then measures the curve into samples_.
 * Evaluate looks a distance up in that table and passes the segment and local u to PointOnSegment.
 * The segments must be ready before sampling, which already calls PointOnSegment.
 */
#include "platform/tween/catmull_rom_path.h"

#include <algorithm>
#include <cmath>

namespace bg {

namespace {

constexpr float kMergeDistance = 1e-3f;
constexpr int kSamplesPerSegment = 24;

// Knot spacing of the centripetal form: the square root of the distance between points.
float KnotStep(Vec3 a, Vec3 b) { return std::max(std::sqrt(Vec3::Distance(a, b)), 1e-4f); }

// Gives a at ta and b at tb, and extends the line outside that range, as the outer pairs of the
// pyramid need. ta and tb must differ; the minimum in KnotStep sees to that.
Vec3 Mix(Vec3 a, float ta, Vec3 b, float tb, float t) {
  float span = tb - ta;
  return a * ((tb - t) / span) + b * ((t - ta) / span);
}

}  // namespace

CatmullRomPath::CatmullRomPath(std::vector<Vec3> points) {
  for (const Vec3& p : points) {
    // Compared with the last point kept, not the last one given: for x = 0, 0.0006 and 0.0012 the
    // second is dropped and the third kept.
    if (points_.empty() || Vec3::Distance(points_.back(), p) >= kMergeDistance) {
      points_.push_back(p);
    }
  }
  // At least one point is always kept, so front() and back() are valid for an empty input too.
  if (points_.empty()) points_.push_back(Vec3{});
  points_.back() = points.empty() ? Vec3{} : points.back();  // the path ends where asked

  const int segments = segmentCount();
  const int n = static_cast<int>(points_.size());
  segments_.reserve(static_cast<size_t>(std::max(segments, 0)));
  for (int i = 0; i < segments; ++i) {
    Segment g;
    g.p1 = points_[static_cast<size_t>(i)];
    g.p2 = points_[static_cast<size_t>(i + 1)];
    // Beyond the ends the missing neighbour is the mirror image of the inner one.
    g.p0 = i > 0 ? points_[static_cast<size_t>(i - 1)] : g.p1 + (g.p1 - g.p2);
    // In a last segment from x = 2 to x = 5, p3 lands at x = 8.
    g.p3 = i + 2 < n ? points_[static_cast<size_t>(i + 2)] : g.p2 + (g.p2 - g.p1);
    // Knots count from 0 at p0: distances of 4, 9 and 4 give t1 = 2, t2 = 5 and t3 = 7.
    g.t1 = KnotStep(g.p0, g.p1);
    g.t2 = g.t1 + KnotStep(g.p1, g.p2);
    g.t3 = g.t2 + KnotStep(g.p2, g.p3);
    segments_.push_back(g);
  }
  samples_.reserve(static_cast<size_t>(segments * kSamplesPerSegment + 1));
  samples_.push_back({0.f, 0, 0.f});
  Vec3 previous = points_.front();
  float distance = 0;
  for (int i = 0; i < segments; ++i) {
    for (int k = 1; k <= kSamplesPerSegment; ++k) {
      float u = static_cast<float>(k) / kSamplesPerSegment;
      Vec3 p = PointOnSegment(i, u);
      // Adds up straight chords, so length_ comes out slightly short on bends.
      distance += Vec3::Distance(previous, p);
      previous = p;
      samples_.push_back({distance, i, u});
    }
  }
  length_ = distance;
}

Vec3 CatmullRomPath::PointOnSegment(int i, float u) const {
  const int n = static_cast<int>(points_.size());
  if (n == 1) return points_.front();
  i = std::clamp(i, 0, n - 2);
  // The ends return the stored points themselves, free of rounding.
  if (u <= 0.f) return points_[static_cast<size_t>(i)];
  if (u >= 1.f) return points_[static_cast<size_t>(i + 1)];

  const Segment& g = segments_[static_cast<size_t>(i)];
  const Vec3 &p0 = g.p0, &p1 = g.p1, &p2 = g.p2, &p3 = g.p3;
  // Barry and Goldman's pyramid; stable for uneven spacing.
  const float t0 = 0, t1 = g.t1, t2 = g.t2, t3 = g.t3;
  const float t = t1 + (t2 - t1) * u;
  const Vec3 a1 = Mix(p0, t0, p1, t1, t);
  const Vec3 a2 = Mix(p1, t1, p2, t2, t);
  const Vec3 a3 = Mix(p2, t2, p3, t3, t);
  const Vec3 b1 = Mix(a1, t0, a2, t2, t);
  const Vec3 b2 = Mix(a2, t1, a3, t3, t);
  return Mix(b1, t1, b2, t2, t);
}

Vec3 CatmullRomPath::Evaluate(float s) const {
  // Written as a negated test so that NaN also gives the start.
  if (!(s > 0.f) || samples_.size() < 2) return points_.front();
  if (s >= 1.f) return points_.back();
  const float target = s * length_;
  // The search skips the first sample, so the one before the result always exists.
  auto it = std::lower_bound(samples_.begin() + 1, samples_.end(), target,
                             [](const Sample& a, float d) { return a.distance < d; });
  if (it == samples_.end()) return points_.back();
  const Sample& hi = *it;
  const Sample& lo = *(it - 1);
  const float span = hi.distance - lo.distance;
  const float f = span > 0 ? (target - lo.distance) / span : 0.f;
  // Samples at a segment's end carry u = 1 of that segment; the next sample starts afresh.
  const float uLo = lo.segment == hi.segment ? lo.u : 0.f;
  // With samples at distances 10 and 12, u = 12/24 and 13/24 and a target of 11, f is 0.5 and u
  // becomes 12.5/24.
  return PointOnSegment(hi.segment, uLo + (hi.u - uLo) * f);
}

}  // namespace bg
