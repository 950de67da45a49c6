/*
 * Works out where a fired bubble comes to rest without running the physics. Trace moves the shot
 * in fixed steps, mirrors it at the sides and stops at the first step that touches a circle of the
 * Field or the top line. A bubble hit then leads to ChooseLandingSlot, a top hit to
 * ChooseTopColumn. The circle index in a Result counts in the Field's sorted list, so it must be
 * looked up in that same Field and not in the vector it was built from.
 */
#include "play/shot_tracer.h"

#include <algorithm>

namespace bg {

// Trace's binary search needs ascending heights. The stable sort keeps circles of one height in
// the order given, which settles full ties in Trace.
ShotTracer::Field::Field(std::vector<Circle> circles) : circles_(std::move(circles)) {
  std::stable_sort(circles_.begin(), circles_.end(),
                   [](const Circle& a, const Circle& b) { return a.center.y < b.center.y; });
  for (const Circle& c : circles_) maxRadius_ = std::max(maxRadius_, c.radius);
}

ShotTracer::Result ShotTracer::Trace(const Setup& setup, const Field& field) {
  Result result;
  const std::vector<Circle>& circles = field.circles();
  // The search window must suit the largest circle, or a big one could be missed; the exact test
  // below weeds out the smaller ones.
  const float reachMax = field.maxRadius() + setup.shotRadius;
  // Below the lowest bubble's reach no contact is possible: the steps there only move.
  const float lowest = circles.empty() ? 1e30f : circles.front().center.y - reachMax;
  Vec3 p = setup.start;
  Vec3 dir = Vec3(setup.direction.Normalized());
  // With the defaults one step covers 14 * 0.02 = 0.28 units.
  const float move = setup.speed * setup.step;
  for (int s = 1; s <= setup.maxSteps; ++s) {
    // The bubble's own physics-step move, to the last rounding.
    p = p + dir * move;
    // The overrun past the side is not pulled back: the contact tests below use this position, and
    // the mirrored direction first counts in the next step.
    if (p.x - setup.shotWidth * 0.5f <= setup.leftX) {
      dir.x = -dir.x;
      ++result.bounces;
    } else if (p.x + setup.shotWidth * 0.5f >= setup.rightX) {
      dir.x = -dir.x;
      ++result.bounces;
    }

    // Contacts of this step: the first in delivery order is the one that stops the shot.
    int best = -1;
    float bestDistance = 0;
    // With a reachMax of 1 and the shot at height 3, the scan covers centres from 2 to 4.
    auto first = p.y < lowest ? circles.end()
                              : std::lower_bound(circles.begin(), circles.end(), p.y - reachMax,
                                                 [](const Circle& c, float y) { return c.center.y < y; });
    for (auto it = first; it != circles.end() && it->center.y <= p.y + reachMax; ++it) {
      float reach = it->radius + setup.shotRadius;
      Vec2 d = p.xy() - it->center;
      float d2 = d.SqrLength();
      // Squares spare the root. Radii of 0.5 and 0.5 touch at distance 0.9 (0.81 < 1) but not at
      // exactly 1.
      if (d2 < reach * reach) {
        int i = static_cast<int>(it - circles.begin());
        const Circle* b = best < 0 ? nullptr : &circles[static_cast<size_t>(best)];
        // Without a known delivery order, the deepest touch is taken as the first.
        if (!b || it->order < b->order || (it->order == b->order && d2 < bestDistance)) {
          best = i;
          bestDistance = d2;
        }
      }
    }
    bool top = setup.hasTop && p.y + setup.shotRadius + setup.topSkin > setup.topY;
    // With topFirst off, a bubble touched in this same step wins and the top is ignored.
    if (top && (best < 0 || setup.topFirst)) {
      result.hit = Hit::Top;
      result.position = p;
      result.steps = s;
      return result;
    }
    if (best >= 0) {
      result.hit = Hit::Bubble;
      result.circle = best;
      result.position = p;
      result.steps = s;
      return result;
    }
  }
  // No contact within maxSteps: hit stays None and the position is where the last step ended.
  result.position = p;
  result.steps = setup.maxSteps;
  return result;
}

std::optional<EmptyTileInfo> ShotTracer::ChooseLandingSlot(const Level& level, int row,
                                                           int column, ScreenLayoutInfo layout,
                                                           Vec2 shotPosition) {
  std::optional<EmptyTileInfo> best;
  float bestDistance = 0;
  for (const EmptyTileInfo& candidate :
       LevelUtils::GetEmptyNeighbours(level, row, column, layout)) {
    if (candidate.Row < 0) continue;
    float d = Vec2::Distance(candidate.Position, shotPosition);
    if (!best || d < bestDistance) {  // strictly nearer: the first of a tie stays
      best = candidate;
      bestDistance = d;
    }
  }
  return best;
}

std::optional<EmptyTileInfo> ShotTracer::ChooseLandingSlot(const Level& level, int row, int column,
                                                           ScreenLayoutInfo layout, Vec2 shotPosition,
                                                           float screenMiddleY, float scrolledHeight) {
  // The candidates of LevelUtils::GetEmptyNeighbours, in its order.
  std::optional<EmptyTileInfo> best;
  float bestDistance = 0;
  auto consider = [&](int r, int c) {
    // The row test comes first, so rows above the grid are not looked up in the level.
    if (r < 0 || level.GetTile(r, c) != nullptr || !level.IsValidTile(r, c)) return;
    Vec2 p = LevelUtils::CalculatePosition(layout, r, c, screenMiddleY, scrolledHeight);
    float d = Vec2::Distance(p, shotPosition);
    if (!best || d < bestDistance) {
      best = EmptyTileInfo{r, c, p};
      bestDistance = d;
    }
  };
  // The slot itself goes first, so it wins a tie with a neighbour.
  consider(row, column);
  for (auto [r, c] : LevelUtils::NeighbourSlots(row, column)) consider(r, c);
  return best;
}

int ShotTracer::ChooseTopColumn(const std::vector<Vec2>& topRowPositions, Vec2 shotPosition) {
  int best = -1;
  float bestDistance = 0;
  for (size_t i = 0; i < topRowPositions.size(); ++i) {
    float d = Vec2::Distance(topRowPositions[i], shotPosition);
    if (best < 0 || d <= bestDistance) {  // a tie goes to the later column
      best = static_cast<int>(i);
      bestDistance = d;
    }
  }
  return best;
}

}  // namespace bg
