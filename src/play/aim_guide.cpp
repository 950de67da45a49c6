/*
 * Computes the aiming geometry from plain values and keeps no state between calls. Directions are
 * normalised on entry, so callers may pass any length. Layout and BounceIndex step along the aim
 * by DotGap with the same side test, and must stay alike for the index to match the drawn fold.
 */
#include "play/aim_guide.h"

#include <algorithm>
#include <cmath>

namespace bg {

namespace {
constexpr Color Hex(uint32_t rgb) { return Color::FromRgba((rgb << 8) | 0xffu); }
}  // namespace

float AimGuide::AngleFromHorizontal(Vec2 dir) {
  Vec2 n = dir.Normalized();
  if (n == Vec2{}) return 0;
  // Rounding can push a normalised x just past 1, where acos gives NaN.
  float cosine = std::clamp(n.x, -1.f, 1.f);
  return std::acos(cosine) * kRad2Deg;  // unsigned, 0 to 180, like an angle between vectors
}

bool AimGuide::IsSteepEnough(Vec2 dir, float maxAngle) {
  // The angle has no sign, so straight down reads 90 just like straight up and passes too. A zero
  // direction reads 0 and fails for a maxAngle of 0 or more.
  float a = AngleFromHorizontal(dir);
  return a > maxAngle && a < 180.f - maxAngle;
}

Vec2 AimGuide::DirectionTo(Vec3 shooter, Vec3 worldPoint) {
  return (worldPoint - shooter).xy().Normalized();
}

int AimGuide::BounceIndex(Vec2 dir, int numDots, float leftX, float rightX) {
  Vec2 n = dir.Normalized();
  for (int i = 0; i < numDots; ++i) {
    Vec2 offset = n * (static_cast<float>(i) * DotGap);
    if (offset.x <= leftX || offset.x >= rightX) return i;
  }
  return -1;
}

std::vector<AimGuide::Dot> AimGuide::Layout(Vec2 dir, int numDots, float leftX, float rightX,
                                            float tileHeight) {
  Vec2 n = dir.Normalized();
  std::vector<Dot> dots(static_cast<size_t>(std::max(numDots, 0)));
  int b = -1;
  for (int i = 0; i < numDots; ++i) {
    dots[static_cast<size_t>(i)].offset = n * (static_cast<float>(i) * DotGap);
    if (dots[static_cast<size_t>(i)].offset.x <= leftX ||
        dots[static_cast<size_t>(i)].offset.x >= rightX) {
      b = i;
      break;
    }
  }
  if (b < 0) {
    return dots;  // the whole guide is straight
  }
  // The dots after the bounce index were not reached by the straight pass; they are all in
  // the folded part below. The side is the one the guide crossed.
  float wall = dots[static_cast<size_t>(b)].offset.x <= leftX ? -rightX : rightX;
  for (int k = 1;; ++k) {
    int j = b + k - 2;
    if (j < 0 || j >= numDots) break;
    // Along (0.6, 0.8) with rightX = 1, dot 6 is the first across (x = 1.08). The fold then starts
    // by overwriting dot 5: t = 6.2 * 0.3 = 1.86, x = 2 - 1.116 = 0.884, alpha 0.2. Dot 9 is the
    // first at full alpha.
    float t = (static_cast<float>(j) + 1.2f) * DotGap;
    Dot& d = dots[static_cast<size_t>(j)];
    d.offset = {2 * wall - n.x * t, n.y * t - 0.5f * tileHeight};
    d.alpha = std::min(static_cast<float>(k) * 0.2f, 1.f);
    d.folded = true;
  }
  return dots;
}

Color AimGuide::GetBubbleColor(ColorBubbleType type) {
  switch (type) {
    case ColorBubbleType::Black: return Hex(0x3A3F43);
    case ColorBubbleType::Blue: return Hex(0x67C0F5);
    case ColorBubbleType::Brown: return Hex(0x9E573D);
    case ColorBubbleType::Green: return {0, 1, 0, 1};
    case ColorBubbleType::Orange: return Hex(0xEA974C);
    case ColorBubbleType::Pink: return Hex(0xE98A92);
    case ColorBubbleType::Purple: return Hex(0xA740CE);
    case ColorBubbleType::Red: return Hex(0xFF5B63);
    case ColorBubbleType::White: return {1, 1, 1, 1};
    case ColorBubbleType::Yellow: return {1, 0.92156863f, 0.015686275f, 1};
  }
  return Color::White();
}

}  // namespace bg
