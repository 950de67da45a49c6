#pragma once
// The geometry of aiming: which directions may be shot, where the dots of the guide go (one
// fold at a side wall) and the guide's colour per bubble colour. Pure functions, shared by the
// shooter and by the level bot, so the bot aims exactly as a finger does.

#include <vector>

#include "level/bubble_types.h"
#include "platform/core/math.h"

namespace bg {

struct AimGuide {
  static constexpr int DefaultMaxDots = 14;
  static constexpr int SuperAimMaxDots = 30;
  static constexpr float DotGap = 0.3f;  // world units between dots
  static constexpr float DefaultMaxAngle = 30.f;

  // Angle in degrees between (1, 0) and the direction, 0 to 180.
  static float AngleFromHorizontal(Vec2 dir);
  // Whether an aim is steep enough to shoot: strictly between maxAngle and 180 - maxAngle.
  static bool IsSteepEnough(Vec2 dir, float maxAngle);
  // The normalised direction from the shooter to a world point.
  static Vec2 DirectionTo(Vec3 shooter, Vec3 worldPoint);

  struct Dot {
    Vec2 offset;        // from the shooter
    float alpha = -1;   // the alpha this layout gives the dot; -1 keeps the dot's own
    bool folded = false;
  };
  // Lays out numDots dots along dir (normalised here): a straight run until the first dot at or
  // past a side (leftX, rightX are the world x of the screen edges), then the rest reflected
  // off that side, starting with the dot before the one that crossed, drawn half a slot lower
  // and fading in by 0.2 steps. Only one fold is drawn.
  static std::vector<Dot> Layout(Vec2 dir, int numDots, float leftX, float rightX,
                                 float tileHeight);
  // Index of the first dot that reached a side, or -1 when the guide does not fold.
  static int BounceIndex(Vec2 dir, int numDots, float leftX, float rightX);

  // The guide colour for a bubble colour ("#67C0F5" for blue...); white for anything else.
  static Color GetBubbleColor(ColorBubbleType type);
};

}  // namespace bg
