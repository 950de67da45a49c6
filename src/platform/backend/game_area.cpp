/*
 * Fits the portrait game into an output of any shape, carries over the part of the insets that
 * reaches it, and maps output points into it.
 */
#include "platform/backend/game_area.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace bg {

GameArea GameArea::Choose(int width, int height, SafeInsets insets) {
  width = std::max(1, width);
  height = std::max(1, height);
  const double aspect = static_cast<double>(width) / height;
  int w = width, h = height;
  // A 1280x720 output gives an area 405 pixels wide, with 437 pixels of backdrop to its left.
  if (width > height) w = static_cast<int>(std::lround(height * kTurned));
  else if (aspect > kWidest) w = static_cast<int>(std::lround(height * kWidest));
  else if (aspect < kTallest) h = static_cast<int>(std::lround(width / kTallest));
  w = std::clamp(w, 1, width);
  h = std::clamp(h, 1, height);
  GameArea a;
  a.area = {(width - w) / 2, (height - h) / 2, w, h};
  a.backdrop = w != width || h != height;
  // An inset reaches into the area only by what it covers past the backdrop.
  auto inside = [&](float inset, int margin) {
    // With a 30 pixel margin an inset of 50 leaves 20; the cap is a quarter of the area's height.
    return std::clamp(inset - static_cast<float>(margin), 0.f, static_cast<float>(h) * 0.25f);
  };
  a.insets.top = inside(std::max(0.f, insets.top), a.area.y);
  a.insets.bottom = inside(std::max(0.f, insets.bottom), height - a.area.y - h);
  return a;
}

Vec2 GameArea::ToGame(Vec2 output) const {
  return {output.x - static_cast<float>(area.x), static_cast<float>(area.height) - (output.y - static_cast<float>(area.y))};
}

bool ParseSafeInsets(const char* text, SafeInsets& out) {
  if (!text) return false;
  float top = -1, bottom = -1;
  char rest = 0;
  // The %c catches trailing text: "20,10x" converts three items and is refused.
  if (std::sscanf(text, "%f,%f%c", &top, &bottom, &rest) != 2) return false;
  if (!std::isfinite(top) || !std::isfinite(bottom) || top < 0 || bottom < 0 || top > 1000 || bottom > 1000) {
    return false;
  }
  out = {top, bottom};
  return true;
}

}  // namespace bg
