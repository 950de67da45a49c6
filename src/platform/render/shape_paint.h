#pragma once
// The shape painter behind every picture drawn in code: a shape is a signed distance (in
// pixels, negative inside) with a colour, and coverage comes from the distance, so every edge
// is anti-aliased. Coordinates are texture pixels with y down. The polygon distance and the
// star's corners here serve the pictures of both the render layer and the UI.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "platform/core/math.h"
#include "platform/render/raster.h"
#include "platform/render/texture.h"

namespace bg {

// Paints one shape over what dst already holds: sdf(x, y) gives the signed distance at a pixel
// centre, shade(x, y, d) the straight colour there.
// A shape known to lie inside `area` (pixels whose distance is under half a pixel) is painted
// there only, with the same result.
template <class Sdf, class Shade>
void PaintShape(Texture& dst, Sdf&& sdf, Shade&& shade, IntRect area = {0, 0, 1 << 30, 1 << 30}) {
  area = IntRect::Intersect(area, dst.Bounds());
  for (int y = area.y; y < area.y + area.height; ++y) {
    for (int x = area.x; x < area.x + area.width; ++x) {
      float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
      float d = sdf(px, py);
      float cov = Clamp01(0.5f - d);
      if (cov <= 0) continue;
      Color c = shade(px, py, d);
      c.a *= cov;
      if (c.a <= 0) continue;
      dst.Set(x, y, BlendOver(PremultipliedPixel(c), dst.At(x, y)));
    }
  }
}

// Signed distance from (x, y) to the polygon v[0 .. n), negative inside.
inline float PolygonDistance(float x, float y, const Vec2* v, size_t n) {
  float d = (x - v[0].x) * (x - v[0].x) + (y - v[0].y) * (y - v[0].y);
  float s = 1;
  for (size_t i = 0, j = n - 1; i < n; j = i, ++i) {
    float ex = v[j].x - v[i].x, ey = v[j].y - v[i].y;
    float wx = x - v[i].x, wy = y - v[i].y;
    float t = Clamp01((wx * ex + wy * ey) / (ex * ex + ey * ey));
    float bx = wx - ex * t, by = wy - ey * t;
    d = std::min(d, bx * bx + by * by);
    bool c1 = y >= v[i].y, c2 = y < v[j].y, c3 = ex * wy > ey * wx;
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
  }
  return s * std::sqrt(d);
}

// The ten corners of a five-pointed star around (cx, cy), the first at the top (y down).
inline std::array<Vec2, 10> StarPoints(float cx, float cy, float outer, float inner) {
  std::array<Vec2, 10> p{};
  for (int i = 0; i < 10; ++i) {
    float r = i % 2 == 0 ? outer : inner;
    float a = -kPi / 2 + static_cast<float>(i) * kPi / 5;
    p[static_cast<size_t>(i)] = {cx + r * std::cos(a), cy + r * std::sin(a)};
  }
  return p;
}

}  // namespace bg
