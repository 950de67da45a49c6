#pragma once
// The little pictures that tell special bubbles apart, painted onto a texture with PaintShape:
// the fish, the bomb's fuse and spark and the marks of the bombs (arrows, ring, coloured dots).
// Each draws into a square of side s whose top-left corner is (ox, oy), so the same picture
// serves a bubble on the field and an icon in the booster bar. Coordinates are pixels, y down.

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/core/math.h"
#include "platform/render/shape_paint.h"
#include "platform/render/texture.h"

namespace bg::symbol {

inline float CircleDistance(float x, float y, float cx, float cy, float r) { return std::hypot(x - cx, y - cy) - r; }
inline float SegmentDistance(float x, float y, float ax, float ay, float bx, float by, float r) {
  float pax = x - ax, pay = y - ay, bax = bx - ax, bay = by - ay;
  float h = Clamp01((pax * bax + pay * bay) / (bax * bax + bay * bay));
  return std::hypot(pax - bax * h, pay - bay * h) - r;
}
inline Color Rgb(uint32_t rgb) { return Color::FromRgba((rgb << 8) | 0xffu); }

template <class Sdf>
void Fill(Texture& dst, Sdf&& sdf, Color c) {
  PaintShape(dst, std::forward<Sdf>(sdf), [c](float, float, float) { return c; });
}

// An orange fish swimming to the left, with its eye; it fits a bubble filling the square.
inline void Fish(Texture& dst, float ox, float oy, float s) {
  std::array<Vec2, 3> tail{Vec2{ox + s * 0.62f, oy + s * 0.5f}, Vec2{ox + s * 0.84f, oy + s * 0.34f},
                           Vec2{ox + s * 0.84f, oy + s * 0.66f}};
  PaintShape(dst, [=](float x, float y) {
    float body = std::hypot((x - ox - s * 0.44f) / 1.5f, y - oy - s * 0.5f) - s * 0.13f;
    return std::min(body, PolygonDistance(x, y, tail.data(), tail.size()));
  }, [=](float, float y, float) {
    // Lighter belly under a darker back.
    return Color::Lerp(Rgb(0xffb067), Rgb(0xf2701f), Clamp01((y - oy - s * 0.38f) / (s * 0.24f)));
  });
  Fill(dst, [=](float x, float y) { return SegmentDistance(x, y, ox + s * 0.47f, oy + s * 0.41f, ox + s * 0.47f, oy + s * 0.59f, s * 0.012f); },
       Color{0.75f, 0.3f, 0.05f, 0.7f});  // the gill
  Fill(dst, [=](float x, float y) { return CircleDistance(x, y, ox + s * 0.34f, oy + s * 0.47f, s * 0.035f); }, Rgb(0x1b1b2b));
}

// Where a bomb's round body sits in the square: the fuse leaves it at the upper right.
struct BombLayout {
  float cx, cy, r;
};
inline BombLayout BombBody(float ox, float oy, float s) { return {ox + s * 0.5f, oy + s * 0.54f, s * 0.39f}; }

// The metal cap, the fuse and its spark above the body of BombBody.
inline void BombFuse(Texture& dst, float ox, float oy, float s) {
  const float c = s / 2;
  Fill(dst, [=](float x, float y) { return SegmentDistance(x, y, ox + c * 1.22f, oy + c * 0.6f, ox + c * 1.32f, oy + c * 0.5f, s * 0.06f); },
       Rgb(0x8a8f99));
  Fill(dst, [=](float x, float y) { return SegmentDistance(x, y, ox + c * 1.3f, oy + c * 0.5f, ox + c * 1.55f, oy + c * 0.25f, s * 0.03f); },
       Rgb(0x6b4a2a));
  auto glow = [=](float x, float y) { return CircleDistance(x, y, ox + c * 1.6f, oy + c * 0.2f, s * 0.12f); };
  PaintShape(dst, glow, [=](float, float, float d) { return Color{1, 0.85f, 0.3f, 0.45f * Clamp01(-d / (s * 0.12f))}; });
  auto spark = StarPoints(ox + c * 1.6f, oy + c * 0.2f, s * 0.11f, s * 0.045f);
  Fill(dst, [=](float x, float y) { return PolygonDistance(x, y, spark.data(), spark.size()); }, Rgb(0xffd23c));
  Fill(dst, [=](float x, float y) { return CircleDistance(x, y, ox + c * 1.6f, oy + c * 0.2f, s * 0.025f); }, Color::White());
}

// A white double-headed arrow across the bomb: it clears its row.
inline void RowArrows(Texture& dst, float ox, float oy, float s) {
  const float c = s / 2;
  const BombLayout b = BombBody(ox, oy, s);
  std::array<Vec2, 3> l{Vec2{ox + c * 0.35f, b.cy}, Vec2{ox + c * 0.75f, b.cy - c * 0.26f}, Vec2{ox + c * 0.75f, b.cy + c * 0.26f}};
  std::array<Vec2, 3> r{Vec2{ox + c * 1.65f, b.cy}, Vec2{ox + c * 1.25f, b.cy - c * 0.26f}, Vec2{ox + c * 1.25f, b.cy + c * 0.26f}};
  Fill(dst, [=](float x, float y) {
    return std::min({PolygonDistance(x, y, l.data(), l.size()), PolygonDistance(x, y, r.data(), r.size()),
                     SegmentDistance(x, y, ox + c * 0.7f, b.cy, ox + c * 1.3f, b.cy, s * 0.04f)});
  }, Color::White());
}

// A white ring with a dot on the bomb: it clears all around.
inline void BlastRing(Texture& dst, float ox, float oy, float s) {
  const float c = s / 2;
  const BombLayout b = BombBody(ox, oy, s);
  Fill(dst, [=](float x, float y) { return std::fabs(CircleDistance(x, y, b.cx, b.cy, c * 0.42f)) - s * 0.03f; }, Color{1, 1, 1, 0.9f});
  Fill(dst, [=](float x, float y) { return CircleDistance(x, y, b.cx, b.cy, c * 0.14f); }, Color{1, 1, 1, 0.9f});
}

// Four dots of different colours on the bomb: it clears one colour.
inline void ColourDots(Texture& dst, float ox, float oy, float s) {
  const float c = s / 2;
  const BombLayout b = BombBody(ox, oy, s);
  static const Color dots[] = {Rgb(0xe5383b), Rgb(0xf7d33c), Rgb(0x38b54a), Rgb(0x2f7fe0)};
  for (int i = 0; i < 4; ++i) {
    float a = static_cast<float>(i) * kPi / 2 + kPi / 4;
    float dx = b.cx + std::cos(a) * c * 0.36f, dy = b.cy + std::sin(a) * c * 0.36f;
    Fill(dst, [=](float x, float y) { return CircleDistance(x, y, dx, dy, c * 0.15f); }, Color{1, 1, 1, 0.95f});
    Fill(dst, [=](float x, float y) { return CircleDistance(x, y, dx, dy, c * 0.115f); }, dots[i]);
  }
}

// A ball striped with the rainbow around its centre, for the bubble that matches any colour.
inline void RainbowBall(Texture& dst, float cx, float cy, float r) {
  PaintShape(dst, [=](float x, float y) { return CircleDistance(x, y, cx, cy, r); }, [=](float x, float y, float) {
    float a = std::atan2(y - cy, x - cx) / (2 * kPi) + 0.5f;
    static const Color bands[] = {Rgb(0xe5383b), Rgb(0xf5922a), Rgb(0xf7d33c), Rgb(0x38b54a), Rgb(0x2f7fe0), Rgb(0x8e52d6)};
    float f = a * 6;
    int i = static_cast<int>(f) % 6;
    return Color::Lerp(bands[i], bands[(i + 1) % 6], f - std::floor(f));
  });
}

}  // namespace bg::symbol
