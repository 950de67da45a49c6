#include "platform/render/raster.h"

#include <algorithm>
#include <cmath>

namespace bg {

Affine2D Affine2D::Inverse() const {
  float det = a * d - b * c;
  // A transform that flattens the plane has no inverse; the all-zero result sends each point to
  // the origin instead of dividing by almost nothing.
  if (std::fabs(det) < 1e-12f) return {0, 0, 0, 0, 0, 0};
  float id = 1.f / det;
  Affine2D r{d * id, -b * id, -c * id, a * id, 0, 0};
  // The inverse's offset is the old one, negated and passed through the inverted 2 by 2 part, so
  // r.a to r.d must be set first.
  r.tx = -(r.a * tx + r.c * ty);
  r.ty = -(r.b * tx + r.d * ty);
  return r;
}

// The right-hand transform is applied first, so a chain of products reads from right to left.
Affine2D Affine2D::operator*(const Affine2D& o) const {
  return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d,
          a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
}

Affine2D Affine2D::Rotate(float radians) {
  float cs = std::cos(radians), sn = std::sin(radians);
  return {cs, sn, -sn, cs, 0, 0};
}

IntRect MappedBounds(const Affine2D& m, float x, float y, float w, float h) {
  Vec2 c[4] = {m.Apply({x, y}), m.Apply({x + w, y}), m.Apply({x, y + h}), m.Apply({x + w, y + h})};
  float x0 = c[0].x, x1 = x0, y0 = c[0].y, y1 = y0;
  for (const Vec2& v : c) {
    x0 = std::min(x0, v.x); x1 = std::max(x1, v.x);
    y0 = std::min(y0, v.y); y1 = std::max(y1, v.y);
  }
  // Far off screen (or not a number): a box that cannot overflow, clipped away later.
  constexpr float kFar = 1 << 24;
  // The test is written as a negation so that a bound which is not a number, failing the
  // comparisons, ends up here too.
  if (!(x0 > -kFar && x1 < kFar && y0 > -kFar && y1 < kFar)) return {-(1 << 24), -(1 << 24), 1 << 25, 1 << 25};
  // One spare pixel on each side takes in the soft edge of sampled art: 10.2 to 20.5 becomes a
  // start of 9 and a width of 13.
  IntRect r{static_cast<int>(std::floor(x0)) - 1, static_cast<int>(std::floor(y0)) - 1, 0, 0};
  r.width = static_cast<int>(std::ceil(x1)) + 1 - r.x;
  r.height = static_cast<int>(std::ceil(y1)) + 1 - r.y;
  return r;
}

namespace {

// With 256 as one, a multiply and a shift by 8 leave a channel intact: 255 * 256 >> 8 is 255.
struct Tint {
  uint32_t r = 256, g = 256, b = 256, a = 256;  // premultiplied factors, 256 = 1
  bool white = true, alphaOnly = true;
};

Tint MakeTint(Color c) {
  Tint t;
  float a = std::clamp(c.a, 0.f, 1.f);
  auto f = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.f, 1.f) * 256.f + 0.5f); };
  t.a = f(a);
  // The colour factors carry the alpha as well, because the pixels they multiply are
  // premultiplied.
  t.r = f(c.r * a);
  t.g = f(c.g * a);
  t.b = f(c.b * a);
  // Compared after rounding, so white at half alpha (128 in all four) gets the cheaper ScaleAll
  // path.
  t.alphaOnly = t.r == t.a && t.g == t.a && t.b == t.a;
  t.white = t.alphaOnly && t.a == 256;
  return t;
}

inline uint32_t ScaleAll(uint32_t s, uint32_t k) {  // k: 0..256
  // Two channels are scaled in one multiply, each in a 16-bit lane. With k at most 256 a product
  // reaches 255 * 256 = 65280, so nothing spills into the neighbour.
  uint32_t rb = (((s & 0x00ff00ffu) * k) >> 8) & 0x00ff00ffu;
  // These two were shifted down before the multiply, so their products already sit in the right
  // bytes and need no shift back.
  uint32_t ag = (((s >> 8) & 0x00ff00ffu) * k) & 0xff00ff00u;
  return rb | ag;
}

inline uint32_t ApplyTint(uint32_t s, const Tint& t) {
  if (t.white) return s;
  if (t.alphaOnly) return ScaleAll(s, t.a);
  uint32_t r = ((s & 0xffu) * t.r) >> 8;
  uint32_t g = (((s >> 8) & 0xffu) * t.g) >> 8;
  uint32_t b = (((s >> 16) & 0xffu) * t.b) >> 8;
  uint32_t a = ((s >> 24) * t.a) >> 8;
  return r | (g << 8) | (b << 16) | (a << 24);
}

inline void Put(uint32_t* d, uint32_t s) {
  uint32_t a = s >> 24;
  if (a == 255) {
    *d = s;
  } else if (a != 0) {
    *d = BlendOver(s, *d);
  }
}

// Mixes all four channels, from p at f = 0 to q at f = 256. The weights add up to 256, so each sum
// still fits its 16-bit lane.
inline uint32_t Lerp2(uint32_t p, uint32_t q, uint32_t f) {  // f: 0..256
  uint32_t nf = 256 - f;
  uint32_t rb = (((p & 0x00ff00ffu) * nf + (q & 0x00ff00ffu) * f) >> 8) & 0x00ff00ffu;
  uint32_t ag = ((((p >> 8) & 0x00ff00ffu) * nf + ((q >> 8) & 0x00ff00ffu) * f)) & 0xff00ff00u;
  return rb | ag;
}

// Source over destination for a row: four pixels at a time with the compiler's vector types
// (SSE2 on desktops, SIMD128 or scalar code on the web), the rest one by one. It has no
// branch on alpha: an opaque source pixel and a clear one both come out exact.
typedef uint32_t U32x4 __attribute__((vector_size(16)));

inline U32x4 BlendOver4(U32x4 s, U32x4 d) {
  const U32x4 mask = {0x00ff00ffu, 0x00ff00ffu, 0x00ff00ffu, 0x00ff00ffu};
  const U32x4 round = {0x00800080u, 0x00800080u, 0x00800080u, 0x00800080u};
  const U32x4 high = {0xff00ff00u, 0xff00ff00u, 0xff00ff00u, 0xff00ff00u};
  U32x4 ia = 255u - (s >> 24);
  U32x4 rb = (d & mask) * ia + round;
  // Divides by 255 with rounding, without a division: 200 * 127 = 25400, plus 128 is 25528, plus
  // its own high byte 99 is 25627, and the shift gives 100.
  rb = ((rb + ((rb >> 8) & mask)) >> 8) & mask;
  U32x4 ag = ((d >> 8) & mask) * ia + round;
  ag = (ag + ((ag >> 8) & mask)) & high;
  // The sum cannot carry between channels as long as the source is premultiplied, with no channel
  // above its alpha.
  return s + rb + ag;
}

void BlendRow(uint32_t* d, const uint32_t* s, int n) {
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    U32x4 vs, vd;
    // Copying in and out is needed because a row may start at an address that is not a multiple of
    // 16.
    __builtin_memcpy(&vs, s + i, sizeof vs);
    __builtin_memcpy(&vd, d + i, sizeof vd);
    vd = BlendOver4(vs, vd);
    __builtin_memcpy(d + i, &vd, sizeof vd);
  }
  for (; i < n; ++i) d[i] = BlendOver(s[i], d[i]);
}

struct Sampler {
  const Texture& src;
  IntRect rect;
  bool clamp;
  inline uint32_t Texel(int x, int y) const {
    if (clamp) {
      x = std::clamp(x, 0, rect.width - 1);
      y = std::clamp(y, 0, rect.height - 1);
    } else if (x < 0 || y < 0 || x >= rect.width || y >= rect.height) {
      return 0;
    }
    return src.Row(rect.y + y)[rect.x + x];
  }
  // u, v in 16.16 fixed point source pixels (texel centres at integer + 0.5 already removed).
  inline uint32_t Bilinear(int32_t u, int32_t v) const {
    int x = u >> 16, y = v >> 16;
    uint32_t fx = static_cast<uint32_t>(u & 0xffff) >> 8, fy = static_cast<uint32_t>(v & 0xffff) >> 8;
    if (x >= 0 && y >= 0 && x + 1 < rect.width && y + 1 < rect.height) {
      // Inside the picture: the four texels straight from their rows, and nothing to mix
      // where all four are clear (the corners around a round picture).
      const uint32_t* r0 = src.Row(rect.y + y) + rect.x + x;
      const uint32_t* r1 = src.Row(rect.y + y + 1) + rect.x + x;
      if ((r0[0] | r0[1] | r1[0] | r1[1]) == 0) return 0;
      return Lerp2(Lerp2(r0[0], r0[1], fx), Lerp2(r1[0], r1[1], fx), fy);
    }
    uint32_t top = Lerp2(Texel(x, y), Texel(x + 1, y), fx);
    uint32_t bottom = Lerp2(Texel(x, y + 1), Texel(x + 1, y + 1), fx);
    return Lerp2(top, bottom, fy);
  }
};

bool RadialCovers(const RadialFill& r, float px, float py) {
  if (r.amount >= 1) return true;
  if (r.amount <= 0) return false;
  // Angle measured with y up so that "clockwise" reads as on screen.
  float ang = std::atan2(-(py - r.center.y), px - r.center.x);
  float rel = r.clockwise ? r.startRadians - ang : ang - r.startRadians;
  // fmod keeps the sign, so a negative turn is moved up into 0 to 2 pi next. Starting at the top
  // and going clockwise with amount 0.25, a point straight right is a quarter turn away and
  // covered; one straight left comes to three quarters and is not.
  rel = std::fmod(rel, 2 * kPi);
  if (rel < 0) rel += 2 * kPi;
  return rel <= r.amount * 2 * kPi;
}

}  // namespace

void Blit(Texture& dst, const Texture& src, IntRect srcRect, const Affine2D& m,
          const BlitOptions& o) {
  srcRect = IntRect::Intersect(srcRect, src.Bounds());
  if (srcRect.Empty()) return;
  Tint tint = MakeTint(o.tint);
  if (tint.a == 0) return;
  IntRect clip = IntRect::Intersect(o.clip, dst.Bounds());
  if (clip.Empty()) return;
  Sampler sampler{src, srcRect, o.clampEdges};

  const bool axisAligned = std::fabs(m.b) < 1e-6f && std::fabs(m.c) < 1e-6f;
  const bool unitScale = axisAligned && std::fabs(m.a - 1) < 1e-4f && std::fabs(m.d - 1) < 1e-4f;

  if (unitScale && !o.radial.enabled) {
    // The common case: art drawn at screen resolution, placed on whole pixels.
    int ox = static_cast<int>(std::lround(m.tx)), oy = static_cast<int>(std::lround(m.ty));
    IntRect area = IntRect::Intersect({ox, oy, srcRect.width, srcRect.height}, clip);
    if (area.Empty()) return;
    uint32_t tinted[256];
    for (int y = area.y; y < area.y + area.height; ++y) {
      const uint32_t* s = src.Row(srcRect.y + y - oy) + srcRect.x + (area.x - ox);
      uint32_t* d = dst.Row(y) + area.x;
      if (tint.white) {
        BlendRow(d, s, area.width);
      } else {
        for (int start = 0; start < area.width; start += 256) {
          int n = std::min(256, area.width - start);
          for (int i = 0; i < n; ++i) tinted[i] = ApplyTint(s[start + i], tint);
          BlendRow(d + start, tinted, n);
        }
      }
    }
    return;
  }

  // Destination bounds of the mapped rectangle.
  Vec2 corners[4] = {m.Apply({0, 0}), m.Apply({static_cast<float>(srcRect.width), 0}),
                     m.Apply({0, static_cast<float>(srcRect.height)}),
                     m.Apply({static_cast<float>(srcRect.width), static_cast<float>(srcRect.height)})};
  float minX = corners[0].x, maxX = minX, minY = corners[0].y, maxY = minY;
  for (auto& c : corners) {
    minX = std::min(minX, c.x); maxX = std::max(maxX, c.x);
    minY = std::min(minY, c.y); maxY = std::max(maxY, c.y);
  }
  IntRect full{static_cast<int>(std::floor(minX)), static_cast<int>(std::floor(minY)), 0, 0};
  full.width = static_cast<int>(std::ceil(maxX)) - full.x;
  full.height = static_cast<int>(std::ceil(maxY)) - full.y;
  // Each pixel comes out the same whatever the clip, so that a part of the screen painted
  // again matches the whole screen painted at once: rows and columns are stepped from the
  // picture's own corner, never from the clip's.
  IntRect area = IntRect::Intersect(full, clip);
  if (area.Empty()) return;

  Affine2D inv = m.Inverse();
  const float fw = static_cast<float>(srcRect.width), fh = static_cast<float>(srcRect.height);
  constexpr float kFix = 65536.f;

  if (axisAligned && !o.radial.enabled) {
    // Scaled (or mirrored) but not turned: the source column steps by a constant per pixel,
    // so it is kept in fixed point and the bounds are found once per row.
    const float lo = o.clampEdges ? 0.f : -1.f;
    const float hiU = o.clampEdges ? fw : fw + 1, hiV = o.clampEdges ? fh : fh + 1;
    const auto du = static_cast<int32_t>(std::lround(inv.a * kFix));
    for (int y = area.y; y < area.y + area.height; ++y) {
      float v = inv.d * (static_cast<float>(y) + 0.5f) + inv.ty;
      if (v < lo || v >= hiV) continue;
      auto fv = static_cast<int32_t>(std::floor((v - 0.5f) * kFix));
      // Columns whose centres fall inside the source.
      float u0 = inv.a * (static_cast<float>(full.x) + 0.5f) + inv.tx;
      int x0 = full.x, x1 = full.x + full.width;
      if (inv.a != 0) {
        float ea = (lo - u0) / inv.a, eb = (hiU - u0) / inv.a;  // pixel offsets of the edges
        float first = std::min(ea, eb), last = std::max(ea, eb);
        x0 = std::max(x0, full.x + static_cast<int>(std::ceil(first)));
        x1 = std::min(x1, full.x + static_cast<int>(std::ceil(last)));
      }
      auto fu = static_cast<int32_t>(std::floor((u0 + inv.a * static_cast<float>(x0 - full.x) - 0.5f) * kFix));
      if (x0 < area.x) {
        fu = static_cast<int32_t>(fu + static_cast<int64_t>(du) * (area.x - x0));
        x0 = area.x;
      }
      x1 = std::min(x1, area.x + area.width);
      if (x1 <= x0) continue;
      uint32_t* drow = dst.Row(y);
      // The two source rows of this destination row (null: outside, reads as clear).
      int sy = fv >> 16;
      auto fy = static_cast<uint32_t>(fv & 0xffff) >> 8;
      auto rowAt = [&](int r) -> const uint32_t* {
        if (o.clampEdges) r = std::clamp(r, 0, srcRect.height - 1);
        else if (r < 0 || r >= srcRect.height) return nullptr;
        return src.Row(srcRect.y + r) + srcRect.x;
      };
      const uint32_t* r0 = rowAt(sy);
      const uint32_t* r1 = rowAt(sy + 1);
      const int w = srcRect.width;
      for (int x = x0; x < x1; ++x, fu += du) {
        int sx = fu >> 16;
        auto fx = static_cast<uint32_t>(fu & 0xffff) >> 8;
        int xa = sx, xb = sx + 1;
        bool ina = true, inb = true;
        if (o.clampEdges) {
          xa = std::clamp(xa, 0, w - 1);
          xb = std::clamp(xb, 0, w - 1);
        } else {
          ina = xa >= 0 && xa < w;
          inb = xb >= 0 && xb < w;
        }
        uint32_t t0 = Lerp2(r0 && ina ? r0[xa] : 0, r0 && inb ? r0[xb] : 0, fx);
        uint32_t t1 = Lerp2(r1 && ina ? r1[xa] : 0, r1 && inb ? r1[xb] : 0, fx);
        uint32_t p = Lerp2(t0, t1, fy);
        if (p) Put(drow + x, ApplyTint(p, tint));
      }
    }
    return;
  }
  // Turned: the source position steps by a constant per pixel along a row, in 16.16 fixed
  // point from the row's first column of the picture (never from the clip's), so each pixel
  // is found with integer adds alone and comes out the same whatever the clip.
  const auto du = static_cast<int64_t>(std::llround(static_cast<double>(inv.a) * kFix));
  const auto dv = static_cast<int64_t>(std::llround(static_cast<double>(inv.b) * kFix));
  // The source box a pixel centre must fall in, in the same fixed point (offset by the half
  // texel that the sampler's positions leave out).
  const int64_t half = 1 << 15;
  const int64_t uLo = o.clampEdges ? 0 : -(int64_t{1} << 16);
  const int64_t uHi = static_cast<int64_t>((o.clampEdges ? fw : fw + 1) * kFix);
  const int64_t vHi = static_cast<int64_t>((o.clampEdges ? fh : fh + 1) * kFix);
  for (int y = area.y; y < area.y + area.height; ++y) {
    const double py = static_cast<double>(y) + 0.5;
    const double px0 = static_cast<double>(full.x) + 0.5;
    uint32_t* drow = dst.Row(y);
    const auto u0 = static_cast<int64_t>(std::floor((inv.a * px0 + inv.c * py + inv.tx - 0.5) * kFix));
    const auto v0 = static_cast<int64_t>(std::floor((inv.b * px0 + inv.d * py + inv.ty - 0.5) * kFix));
    int64_t fu = u0 + du * (area.x - full.x), fv = v0 + dv * (area.x - full.x);
    for (int x = area.x; x < area.x + area.width; ++x, fu += du, fv += dv) {
      const int64_t cu = fu + half, cv = fv + half;  // the pixel centre in the source
      if (o.clampEdges) {
        // Pieces of one picture (nine-slice) share their edges: each pixel belongs to one.
        if (cu < 0 || cv < 0 || cu >= uHi || cv >= vHi) continue;
      } else if (cu < uLo || cv < uLo || cu > uHi || cv > vHi) {
        continue;
      }
      if (o.radial.enabled && !RadialCovers(o.radial, static_cast<float>(x) + 0.5f, static_cast<float>(py))) continue;
      uint32_t p = sampler.Bilinear(static_cast<int32_t>(fu), static_cast<int32_t>(fv));
      if (p) Put(drow + x, ApplyTint(p, tint));
    }
  }
}

void FillRect(Texture& dst, IntRect rect, Color color, IntRect clip) {
  IntRect area = IntRect::Intersect(IntRect::Intersect(rect, clip), dst.Bounds());
  if (area.Empty()) return;
  // The colour is converted once for the whole area; an opaque one overwrites and a clear one
  // returns early.
  uint32_t p = PremultipliedPixel(color);
  if ((p >> 24) == 0) return;
  for (int y = area.y; y < area.y + area.height; ++y) {
    uint32_t* d = dst.Row(y) + area.x;
    if ((p >> 24) == 255) {
      std::fill(d, d + area.width, p);
    } else {
      for (int i = 0; i < area.width; ++i) d[i] = BlendOver(p, d[i]);
    }
  }
}

// Paints one colour through an 8-bit coverage mask whose top-left corner goes to x, y. stride is
// the distance in bytes between mask rows.
void DrawMask(Texture& dst, const uint8_t* mask, int width, int height, int stride, int x, int y,
              Color color, IntRect clip) {
  IntRect area = IntRect::Intersect(IntRect::Intersect({x, y, width, height}, clip), dst.Bounds());
  if (area.Empty()) return;
  uint32_t p = PremultipliedPixel(color);
  if ((p >> 24) == 0) return;
  for (int row = area.y; row < area.y + area.height; ++row) {
    // Skips the mask's rows and columns that the clip cut off at the top and left.
    const uint8_t* m = mask + static_cast<size_t>(row - y) * static_cast<size_t>(stride) + (area.x - x);
    uint32_t* d = dst.Row(row) + area.x;
    for (int i = 0; i < area.width; ++i) {
      uint32_t k = m[i];
      if (k == 0) continue;
      // Adding the top bit stretches coverage towards the 0 to 256 scale of ScaleAll: 127 stays
      // 127, 128 becomes 129 and 254 becomes 255. Full coverage uses the colour as it is.
      uint32_t s = k == 255 ? p : ScaleAll(p, k + (k >> 7));
      Put(d + i, s);
    }
  }
}

}  // namespace bg
