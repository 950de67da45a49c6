#include "play/shot_tracer.h"

#include <algorithm>

namespace bg {

ShotTracer::Result ShotTracer::Trace(const Setup& setup, std::span<const Circle> circles) {
  Result result;
  Vec3 p = setup.start;
  Vec3 dir = Vec3(setup.direction.Normalized());
  const float move = setup.speed * setup.step;
  for (int s = 1; s <= setup.maxSteps; ++s) {
    // The bubble's own physics-step move, to the last rounding.
    p = p + dir * move;
    if (p.x - setup.shotWidth * 0.5f <= setup.leftX) {
      dir.x = -dir.x;
      ++result.bounces;
    } else if (p.x + setup.shotWidth * 0.5f >= setup.rightX) {
      dir.x = -dir.x;
      ++result.bounces;
    }

    // Contacts of this step: the oldest touched collider is told first.
    int best = -1;
    for (size_t i = 0; i < circles.size(); ++i) {
      const Circle& c = circles[i];
      float reach = c.radius + setup.shotRadius;
      Vec2 d = p.xy() - c.center;
      if (d.SqrLength() < reach * reach) {
        if (best < 0 || c.order < circles[static_cast<size_t>(best)].order) {
          best = static_cast<int>(i);
        }
      }
    }
    bool top = setup.hasTop && p.y + setup.shotRadius + setup.topSkin > setup.topY;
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
