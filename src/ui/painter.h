#pragma once
// A texture to paint shapes onto one after another (see PaintShape), with the shapes and colour
// helpers the UI's pictures are made of. Coordinates are texture pixels with y down. Internal
// to the UI code.

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>

#include "platform/core/math.h"
#include "platform/render/shape_paint.h"
#include "platform/render/texture.h"

namespace bg::paint {

inline float Smoothstep(float e0, float e1, float x) {
  float t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}
inline Color Mix(Color a, Color b, float t) { return Color::Lerp(a, b, Clamp01(t)); }
inline Color Shade(Color c, float k) { return {std::min(1.f, c.r * k), std::min(1.f, c.g * k), std::min(1.f, c.b * k), c.a}; }
inline Color Tint(Color c, float t) { return Mix(c, Color{1, 1, 1, c.a}, t); }
inline Color Rgb(uint32_t rgb) { return Color::FromRgba((rgb << 8) | 0xffu); }

// A repeatable number in [0, 1) for a point: where a flower or a pebble goes.
inline float Hash(float x, float y) {
  float h = std::sin(x * 127.1f + y * 311.7f) * 43758.5453f;
  return h - std::floor(h);
}
// Smooth value noise, for hills, foliage and ripples.
inline float Noise(float x, float y) {
  float ix = std::floor(x), iy = std::floor(y);
  float fx = x - ix, fy = y - iy;
  float ux = fx * fx * (3 - 2 * fx), uy = fy * fy * (3 - 2 * fy);
  float a = Hash(ix, iy), b = Hash(ix + 1, iy), c = Hash(ix, iy + 1), d = Hash(ix + 1, iy + 1);
  return a + (b - a) * ux + (c - a) * uy + (a - b - c + d) * ux * uy;
}

class Painter {
 public:
  Painter(int w, int h) : tex_(std::make_shared<Texture>(std::max(1, w), std::max(1, h))) {}

  using Sdf = std::function<float(float, float)>;
  using Shader = std::function<Color(float, float, float)>;

  void Fill(const Sdf& sdf, const Shader& shade) { PaintShape(*tex_, sdf, shade); }
  void Fill(const Sdf& sdf, Color c) {
    Fill(sdf, [c](float, float, float) { return c; });
  }
  // A shape that lies within `area` (a circle's box, a polygon's corners) paints only there.
  void Fill(const Sdf& sdf, const Shader& shade, IntRect area) { PaintShape(*tex_, sdf, shade, area); }
  void Fill(const Sdf& sdf, Color c, IntRect area) {
    Fill(sdf, [c](float, float, float) { return c; }, area);
  }
  int w() const { return tex_->width(); }
  int h() const { return tex_->height(); }
  TexturePtr texture() { return tex_; }
  // The picture being painted, for the shared shapes of the render layer.
  Texture& canvas() { return *tex_; }

 private:
  std::shared_ptr<Texture> tex_;
};

inline float Circle(float x, float y, float cx, float cy, float r) { return std::hypot(x - cx, y - cy) - r; }
// The pixels a shape reaching `r` from (cx, cy) can cover (by half a pixel and more).
inline IntRect Around(float cx, float cy, float rx, float ry) {
  int x0 = static_cast<int>(std::floor(cx - rx)) - 2, y0 = static_cast<int>(std::floor(cy - ry)) - 2;
  return {x0, y0, static_cast<int>(std::ceil(cx + rx)) + 2 - x0, static_cast<int>(std::ceil(cy + ry)) + 2 - y0};
}
inline float RoundBox(float x, float y, float cx, float cy, float hw, float hh, float r) {
  float qx = std::fabs(x - cx) - hw + r, qy = std::fabs(y - cy) - hh + r;
  float mx = std::max(qx, 0.f), my = std::max(qy, 0.f);
  return std::hypot(mx, my) + std::min(std::max(qx, qy), 0.f) - r;
}
inline float Segment(float x, float y, float ax, float ay, float bx, float by, float r) {
  float pax = x - ax, pay = y - ay, bax = bx - ax, bay = by - ay;
  float h = Clamp01((pax * bax + pay * bay) / (bax * bax + bay * bay));
  return std::hypot(pax - bax * h, pay - bay * h) - r;
}
template <size_t N>
float Polygon(float x, float y, const std::array<Vec2, N>& v) {
  return PolygonDistance(x, y, v.data(), N);
}
using bg::StarPoints;

// A glossy sphere lit from the upper left, like the bubbles of the field.
inline void GlossyBall(Painter& p, float cx, float cy, float r, Color base) {
  p.Fill([=](float x, float y) { return Circle(x, y, cx, cy, r); },
         [=](float x, float y, float) {
           float nx = (x - cx) / r, ny = (y - cy) / r;
           float rr = std::sqrt(nx * nx + ny * ny);
           float light = Clamp01(0.55f - 0.45f * (nx * 0.6f + ny * 0.8f));
           Color c = Mix(Shade(base, 0.62f), Tint(base, 0.25f), light);
           c = Mix(c, Shade(base, 0.5f), Smoothstep(0.82f, 1.0f, rr) * 0.8f);
           float hx = nx + 0.35f, hy = ny + 0.42f;
           float spot = 1 - Smoothstep(0.0f, 0.32f, std::sqrt(hx * hx * 0.8f + hy * hy * 1.6f));
           c = Mix(c, Color::White(), spot * 0.85f);
           float rx = nx - 0.45f, ry = ny - 0.5f;
           c = Mix(c, Tint(base, 0.5f), (1 - Smoothstep(0.0f, 0.35f, std::hypot(rx, ry))) * 0.35f);
           return c;
         });
}

}  // namespace bg::paint
