/*
 * Paints sprites and icons from formulas. Most pictures pair a signed distance in pixels, negative
 * inside the shape, with a shading function that gives the colour at a point, and Paint hands both
 * to PaintShape on a new texture. The backdrop is the exception: it has no single outline and
 * writes its pixels row by row. Coordinates have y pointing down, and most measures are fractions
 * of the requested size, so a picture keeps its proportions at any resolution.
 */
#include "platform/render/art.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/render/shape_paint.h"

namespace bg {

namespace {

struct V2 {
  float x, y;
};
V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }
V2 operator*(V2 a, float s) { return {a.x * s, a.y * s}; }
float Dot(V2 a, V2 b) { return a.x * b.x + a.y * b.y; }
float Len(V2 a) { return std::sqrt(Dot(a, a)); }

// Eases from 0 at e0 to 1 at e1 and stays flat outside, with no visible crease at either end. The
// two edges must differ, as their difference is the divisor. Smooth(0.3, 1, 0.65) is 0.5.
float Smooth(float e0, float e1, float x) {
  float t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

Color Mix(Color a, Color b, float t) { return Color::Lerp(a, b, Clamp01(t)); }
// Leaves alpha alone and does not clamp, so a factor above 1 can push a channel past 1.
Color Scale(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
// The white carries c's own alpha, so lightening does not change opacity.
Color Lighten(Color c, float t) { return Mix(c, {1, 1, 1, c.a}, t); }

// Distance from p, measured from the box's centre, to a box whose half size includes its rounded
// corners. It measures to a box shrunk by r, then takes r off. With half 10 by 5 and r 2, the
// point (13, 0) gives q = (5, -3) and a distance of 3; the centre gives -5.
float RoundedBoxDistance(V2 p, V2 half, float r) {
  V2 q{std::fabs(p.x) - half.x + r, std::fabs(p.y) - half.y + r};
  V2 m{std::max(q.x, 0.f), std::max(q.y, 0.f)};
  return Len(m) + std::min(std::max(q.x, q.y), 0.f) - r;
}

float CapsuleDistance(V2 p, V2 a, V2 b, float r) {
  V2 pa = p - a, ba = b - a;
  // Position of the nearest point along the segment, held to its ends, which makes the caps round.
  // a and b must be apart, since the squared length divides.
  float h = Clamp01(Dot(pa, ba) / Dot(ba, ba));
  return Len(pa - ba * h) - r;
}

// A new picture of one shape (see PaintShape).
template <class Sdf, class Shade>
TexturePtr Paint(int w, int h, Sdf&& sdf, Shade&& shade) {
  auto tex = std::make_shared<Texture>(std::max(1, w), std::max(1, h));
  PaintShape(*tex, std::forward<Sdf>(sdf), std::forward<Shade>(shade));
  return tex;
}

float HeartDistance(V2 p) {  // unit heart, y up, bottom tip at (0, 0)
  // The heart is symmetric, so folding x leaves just the right half to measure.
  p.x = std::fabs(p.x);
  // Above the line x + y = 1 the nearest outline is the round lobe, a circle about (0.25, 0.75).
  if (p.y + p.x > 1) return Len(p - V2{0.25f, 0.75f}) - std::sqrt(2.f) / 4;
  float m = std::max(p.x + p.y, 0.f) * 0.5f;
  // Below that line the nearest outline is either the notch at (0, 1) or the straight side x = y.
  // For (0, 0.5) the side wins with a squared distance of 0.125, and the sign makes it -0.354,
  // inside.
  float d = std::min(Dot(p - V2{0, 1}, p - V2{0, 1}), Dot(p - V2{m, m}, p - V2{m, m}));
  return std::sqrt(d) * (p.x - p.y > 0 ? 1.f : -1.f);
}

}  // namespace

TexturePtr ProceduralArt::GlossyCircle(int diameter, Color base) {
  const float R = static_cast<float>(diameter) * 0.5f;
  const float c = R;
  // Direction to the light: up and to the left, towards the viewer. Its length is close to 1, so
  // the dot product below needs no scaling.
  const float L[3] = {-0.42f, -0.58f, 0.70f};
  const Color deep = Scale(base, 0.52f);
  const Color bounce = Lighten(base, 0.35f);
  return Paint(diameter, diameter,
      [&](float x, float y) { return Len({x - c, y - c}) - (R - 0.5f); },
      [&](float x, float y, float) {
        float nx = (x - c) / R, ny = (y - c) / R;
        float r = std::min(1.f, std::sqrt(nx * nx + ny * ny));
        // Treats the disc as a ball seen from the front and recovers the depth of its surface
        // normal. r is capped at 1 so that pixels on the soft edge still get a valid normal.
        float nz = std::sqrt(std::max(0.f, 1 - r * r));
        float diffuse = std::max(0.f, nx * L[0] + ny * L[1] + nz * L[2]);
        Color col = Scale(base, 0.62f + 0.5f * diffuse);
        col = Mix(col, deep, Smooth(0.70f, 1.0f, r) * 0.55f);
        // Reflected light along the lower right rim.
        float toward = (nx * 0.6f + ny * 0.8f) / std::max(r, 1e-3f);
        // Two masks multiply: one selects the direction (0.6, 0.8), down and right, the other the
        // outer part of the ball, so the glow appears where both hold.
        col = Mix(col, bounce, Smooth(0.3f, 1.f, toward) * Smooth(0.55f, 0.9f, r) * 0.45f);
        // Soft glossy highlight: a tilted ellipse towards the upper left.
        float hx = nx + 0.30f, hy = ny + 0.40f;
        float ca = std::cos(-0.6f), sa = std::sin(-0.6f);
        // Turns the offset by -0.6 radians and divides by the half axes, so e is 1 on the
        // ellipse's edge. The highlight is strongest up to 0.35 and gone at 1.
        float ex = (hx * ca - hy * sa) / 0.46f, ey = (hx * sa + hy * ca) / 0.27f;
        float e = std::sqrt(ex * ex + ey * ey);
        col = Mix(col, Color::White(), (1 - Smooth(0.35f, 1.0f, e)) * 0.72f);
        // A small sharp spot.
        float sx = nx + 0.42f, sy = ny + 0.47f;
        col = Mix(col, Color::White(), 1 - Smooth(0.06f, 0.13f, std::sqrt(sx * sx + sy * sy)));
        // A thin darker edge keeps neighbouring balls apart.
        col = Scale(col, 1 - 0.28f * Smooth(0.9f, 1.0f, r));
        // The diffuse factor reaches about 1.12, which can take a bright base colour past 1.
        col.r = Clamp01(col.r); col.g = Clamp01(col.g); col.b = Clamp01(col.b);
        // Mixing in white may also have moved the alpha; restoring it keeps a translucent ball
        // even across its highlights.
        col.a = base.a;
        return col;
      });
}

TexturePtr ProceduralArt::Backdrop(int width, int height, float unit) {
  auto tex = std::make_shared<Texture>(std::max(1, width), std::max(1, height));
  // Keeps a cell at 30 pixels or more, so the divisions by its size stay sound.
  unit = std::max(0.25f, unit);
  const Color top{0.16f, 0.42f, 0.37f, 1}, bottom{0.05f, 0.17f, 0.16f, 1};
  const Color ring{0.72f, 0.95f, 0.86f, 1}, leaf{0.30f, 0.62f, 0.33f, 1};
  // The pattern repeats in cells of this many pixels; each cell holds one bubble or one leaf
  // placed by a hash of the cell, so the picture is the same each time it is painted.
  const float cell = 120 * unit;
  // Gives a repeatable number from 0 to 1 for a cell. Different salts give one cell separate
  // numbers for place, size, kind and turn. The arithmetic is unsigned, so negative cell indices
  // and overflow wrap in a defined way.
  auto hash = [](int x, int y, int salt) {
    uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u ^
                 static_cast<uint32_t>(salt) * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return static_cast<float>(h & 0xffff) / 65535.f;
  };
  for (int y = 0; y < tex->height(); ++y) {
    const float fy = static_cast<float>(y) + 0.5f;
    const Color base = Mix(top, bottom, fy / static_cast<float>(tex->height()));
    uint32_t* row = tex->Row(y);
    for (int x = 0; x < tex->width(); ++x) {
      const float fx = static_cast<float>(x) + 0.5f;
      Color c = base;
      const int cx = static_cast<int>(std::floor(fx / cell)), cy = static_cast<int>(std::floor(fy / cell));
      // The cell and its neighbours: a shape may lean over a cell's edge.
      for (int ny = cy - 1; ny <= cy + 1; ++ny) {
        // Neighbours are visited by rising row and column whatever cell the pixel is in, so
        // overlapping shapes stack in the same order on both sides of a cell edge.
        for (int nx = cx - 1; nx <= cx + 1; ++nx) {
          // The centre lies between 0.2 and 0.8 of the cell on each axis.
          const float px = (static_cast<float>(nx) + 0.2f + 0.6f * hash(nx, ny, 1)) * cell;
          const float py = (static_cast<float>(ny) + 0.2f + 0.6f * hash(nx, ny, 2)) * cell;
          const float size = (0.12f + 0.16f * hash(nx, ny, 3)) * cell;
          const V2 d{fx - px, fy - py};
          // A shape reaches at most 1.6 * 0.28 = 0.448 of a cell from its centre, so it ends
          // before 1.25 cells and one ring of neighbours is enough. Larger sizes would need a
          // wider search, or shapes would be cut off.
          if (std::fabs(d.x) > size * 1.6f || std::fabs(d.y) > size * 1.6f) continue;
          // About seven cells in ten hold a bubble.
          if (hash(nx, ny, 4) < 0.7f) {
            // A bubble: a thin bright ring with a faint fill and a highlight.
            const float r = Len(d);
            const float edge = std::max(1.f, 2.2f * unit);
            float a = 0.10f * (1 - Smooth(size - 1, size, r));
            // The ring is brightest one edge width inside the bubble's radius and fades to nothing
            // at the radius itself.
            a += 0.35f * (1 - Smooth(0, edge, std::fabs(r - size + edge)));
            const V2 spot = d - V2{-size * 0.4f, -size * 0.4f};
            a += 0.30f * (1 - Smooth(0, size * 0.22f, Len(spot)));
            c = Mix(c, ring, a * 0.6f);
          } else {
            // A leaf: two arcs meeting at the tips, turned by the cell's hash.
            const float turn = hash(nx, ny, 5) * 6.2832f;
            const float cs = std::cos(turn), sn = std::sin(turn);
            // Turned into the leaf's own axes and measured in leaf sizes, so the tips lie at q.x =
            // -1 and 1.
            const V2 q{(d.x * cs - d.y * sn) / size, (d.x * sn + d.y * cs) / size};
            // Half the leaf's width at this point: 0.45 in the middle, narrowing to 0 at the tips.
            const float w = 0.45f * (1 - q.x * q.x);
            // Beyond the tips a plain -1 keeps the soft edge from leaving a faint smear along the
            // axis.
            const float inside = std::fabs(q.x) < 1 ? w - std::fabs(q.y) : -1.f;
            const float a = Smooth(-0.04f, 0.04f, inside);
            const float vein = 1 - Smooth(0.01f, 0.05f, std::fabs(q.y));
            // The lighter vein stops at 0.85, short of the tips.
            c = Mix(c, Mix(leaf, Lighten(leaf, 0.3f), vein * (std::fabs(q.x) < 0.85f ? 1.f : 0.f)), a * 0.55f);
          }
        }
      }
      c.a = 1;
      row[x] = PremultipliedPixel(c);
    }
  }
  return tex;
}

TexturePtr ProceduralArt::Disc(int diameter, Color color, float softness) {
  const float R = static_cast<float>(diameter) * 0.5f;
  return Paint(diameter, diameter,
      [&](float x, float y) { return Len({x - R, y - R}) - (R - 0.5f); },
      [&](float x, float y, float) {
        Color c = color;
        // With softness 0 the fade's two edges would coincide and divide by zero, so it is
        // skipped. With diameter 64 and softness 0.25 the colour is full up to 24 pixels from the
        // centre and gone at 32.
        if (softness > 0) {
          float r = Len({x - R, y - R}) / R;
          c.a *= 1 - Smooth(1 - softness, 1, r);
        }
        return c;
      });
}

TexturePtr ProceduralArt::RoundedPanel(int width, int height, float radius, Color top, Color bottom,
                                       Color border, float borderWidth) {
  const V2 half{static_cast<float>(width) * 0.5f, static_cast<float>(height) * 0.5f};
  // A radius above half of either side would make opposite corners overlap.
  radius = std::min({radius, half.x, half.y});
  return Paint(width, height,
      [&](float x, float y) { return RoundedBoxDistance({x - half.x, y - half.y}, {half.x - 0.5f, half.y - 0.5f}, radius); },
      [&](float, float y, float d) {
        float t = y / static_cast<float>(height);
        Color col = Mix(top, bottom, t);
        // A light line just inside the top edge gives the panel some volume.
        float inner = -d - borderWidth;
        // The last factor fades the line to nothing at half height, so the sides show no step
        // where the condition stops it.
        if (y < static_cast<float>(height) * 0.5f) {
          col = Mix(col, Lighten(col, 0.5f), (1 - Smooth(1.f, 3.f, inner)) * 0.6f * (1 - t * 2));
        }
        // Drawn after the highlight so the border covers it. For a width of 3, d = -1 is full
        // border, -3 is half and -4 is none. Without the check, a width of 0 would still tint the
        // outermost pixel.
        if (borderWidth > 0) col = Mix(col, border, Smooth(-borderWidth - 0.5f, -borderWidth + 0.5f, d));
        return col;
      });
}

TexturePtr ProceduralArt::Star(int size, Color color) {
  const float s = static_cast<float>(size);
  auto pts = StarPoints(s * 0.5f, s * 0.54f, s * 0.47f, s * 0.21f);
  // Added to the distance below, this pulls the outline inwards by 3 pixels at size 100.
  const float round = s * 0.03f;
  const Color deep = Mix(color, {0.95f, 0.45f, 0.05f, color.a}, 0.35f);
  const Color rim = Mix(Scale(color, 0.8f), {0.85f, 0.4f, 0.0f, color.a}, 0.5f);
  return Paint(size, size,
      [&](float x, float y) { return PolygonDistance(x, y, pts.data(), pts.size()) + round; },
      [&](float x, float y, float d) {
        float t = y / s;
        Color col = Mix(Lighten(color, 0.5f), deep, t);
        // Brighter upper left facet.
        float facet = ((x - s * 0.5f) * -0.6f + (y - s * 0.5f) * -0.8f) / s;
        // The facet value is the offset from the centre along the up-left direction as a share of
        // the size, so the lower right half gets no extra light.
        col = Mix(col, Lighten(color, 0.6f), Smooth(0.0f, 0.35f, facet) * 0.5f);
        // At size 100 the rim starts 4.5 pixels inside the edge and is full from 1.5 pixels in.
        col = Mix(col, rim, Smooth(-s * 0.045f, -s * 0.015f, d));
        return col;
      });
}

TexturePtr ProceduralArt::Capsule(int width, int height, Color color) {
  const float r = static_cast<float>(height) * 0.5f;
  return Paint(width, height,
      [&](float x, float y) {
        // The segment's ends sit one radius in from each side: a 200 by 40 picture has them at x =
        // 20 and 180. The width must exceed the height for the ends to be apart.
        return CapsuleDistance({x, y}, {r, r}, {static_cast<float>(width) - r, r}, r - 0.5f);
      },
      [&](float, float y, float) {
        return Mix(Lighten(color, 0.3f), Scale(color, 0.8f), y / static_cast<float>(height));
      });
}

TexturePtr ProceduralArt::Icon(IconKind kind, int size) {
  const float s = static_cast<float>(size);
  const Color white = Color::White();
  // Shared by the one-colour icons; Coin and Star bring their own shading.
  auto flat = [&](float, float, float d) {
    // A faint darker rim so that tinted icons keep their outline.
    return Mix(white, {0.82f, 0.82f, 0.86f, 1}, Smooth(-2.f, 0.f, d));
  };
  switch (kind) {
    case IconKind::Heart:
      return Paint(size, size,
          [&](float x, float y) {
            // Maps pixels to the unit heart: y is flipped to point up, and the tip lands at 0.92
            // of the height.
            V2 p{(x - s * 0.5f) / (s * 0.78f), (s * 0.92f - y) / (s * 0.78f)};
            // Scaled back to pixels, because the rim in `flat` is measured in pixels.
            return HeartDistance(p) * s * 0.78f;
          }, flat);
    case IconKind::Plus:
      return Paint(size, size,
          [&](float x, float y) {
            V2 p{x - s * 0.5f, y - s * 0.5f};
            float a = RoundedBoxDistance(p, {s * 0.4f, s * 0.12f}, s * 0.08f);
            float b = RoundedBoxDistance(p, {s * 0.12f, s * 0.4f}, s * 0.08f);
            // The smaller of two distances joins the shapes; the other icons built from parts do
            // the same.
            return std::min(a, b);
          }, flat);
    case IconKind::Close:
      return Paint(size, size,
          [&](float x, float y) {
            V2 p{x, y};
            float k = s * 0.22f;
            float a = CapsuleDistance(p, {k, k}, {s - k, s - k}, s * 0.11f);
            float b = CapsuleDistance(p, {s - k, k}, {k, s - k}, s * 0.11f);
            return std::min(a, b);
          }, flat);
    case IconKind::Play: {
      const Vec2 tri[3] = {{s * 0.3f, s * 0.18f}, {s * 0.84f, s * 0.5f}, {s * 0.3f, s * 0.82f}};
      return Paint(size, size,
          [&](float x, float y) { return PolygonDistance(x, y, tri, 3) + s * 0.04f; }, flat);
    }
    case IconKind::Pause:
      return Paint(size, size,
          [&](float x, float y) {
            float a = RoundedBoxDistance({x - s * 0.32f, y - s * 0.5f}, {s * 0.11f, s * 0.34f}, s * 0.05f);
            float b = RoundedBoxDistance({x - s * 0.68f, y - s * 0.5f}, {s * 0.11f, s * 0.34f}, s * 0.05f);
            return std::min(a, b);
          }, flat);
    case IconKind::Gear:
      return Paint(size, size,
          [&](float x, float y) {
            V2 p{x - s * 0.5f, y - s * 0.5f};
            float r = Len(p), ang = std::atan2(p.y, p.x);
            // Eight teeth around the circle. Multiplying the cosine and clamping it flattens the
            // tops and gaps and steepens the flanks. The outer radius then runs from 0.33 to 0.45
            // of the size.
            float teeth = std::clamp(std::cos(ang * 8) * 2.5f, -1.f, 1.f) * 0.5f + 0.5f;
            float outer = r - (s * 0.33f + teeth * s * 0.12f);
            float hole = s * 0.14f - r;
            // The larger distance cuts away: `hole` is positive within the central circle, which
            // puts those pixels outside the gear.
            return std::max(outer, hole);
          }, flat);
    case IconKind::Lock:
      return Paint(size, size,
          [&](float x, float y) {
            float body = RoundedBoxDistance({x - s * 0.5f, y - s * 0.66f}, {s * 0.32f, s * 0.24f}, s * 0.07f);
            V2 p{x - s * 0.5f, y - s * 0.42f};
            float ring = std::fabs(Len(p) - s * 0.2f) - s * 0.07f;
            // Drops the lower half of the ring, leaving an arch for the shackle.
            if (p.y > 0) ring = std::max(ring, 1e3f);
            // The legs stand 0.2 of the size either side of the centre and are as thick as the
            // ring, so they carry the arch straight down into the body.
            float legs = std::min(RoundedBoxDistance({x - s * 0.3f, y - s * 0.46f}, {s * 0.07f, s * 0.06f}, 0),
                                  RoundedBoxDistance({x - s * 0.7f, y - s * 0.46f}, {s * 0.07f, s * 0.06f}, 0));
            float keyhole = s * 0.06f - Len({x - s * 0.5f, y - s * 0.64f});
            // Joins the three parts first, then cuts the keyhole. In the other order the cut would
            // be lost wherever another part covers it.
            return std::max(std::min({body, ring, legs}), keyhole);
          }, flat);
    case IconKind::MusicNote:
      return Paint(size, size,
          [&](float x, float y) {
            V2 p{x - s * 0.36f, y - s * 0.74f};
            float ca = std::cos(0.4f), sa = std::sin(0.4f);
            // Tilts the note's head and makes it 1.3 times as long as it is high.
            V2 q{(p.x * ca + p.y * sa) / 1.3f, -p.x * sa + p.y * ca};
            float head = Len(q) - s * 0.13f;
            // The stem runs from 0.14 to 0.74 of the height, ending level with the centre of the
            // head.
            float stem = RoundedBoxDistance({x - s * 0.5f, y - s * 0.44f}, {s * 0.045f, s * 0.3f}, 0);
            float flag = CapsuleDistance({x, y}, {s * 0.5f, s * 0.16f}, {s * 0.74f, s * 0.36f}, s * 0.06f);
            return std::min({head, stem, flag});
          }, flat);
    case IconKind::Speaker: {
      const Vec2 cone[4] = {{s * 0.2f, s * 0.38f}, {s * 0.55f, s * 0.14f}, {s * 0.55f, s * 0.86f}, {s * 0.2f, s * 0.62f}};
      return Paint(size, size,
          [&](float x, float y) {
            float box = RoundedBoxDistance({x - s * 0.2f, y - s * 0.5f}, {s * 0.1f, s * 0.14f}, s * 0.03f);
            float c = PolygonDistance(x, y, cone, 4);
            V2 p{x - s * 0.55f, y - s * 0.5f};
            float wave = std::fabs(Len(p) - s * 0.26f) - s * 0.04f;
            // Keeps the part of the ring within about 48 degrees of straight right, which leaves a
            // sound wave in front of the cone.
            if (p.x < std::fabs(p.y) * 0.9f) wave = 1e3f;
            return std::min({box, c, wave});
          }, flat);
    }
    case IconKind::Check:
      return Paint(size, size,
          [&](float x, float y) {
            V2 p{x, y};
            // Both strokes use the point (0.42, 0.74), so their round caps form a smooth corner.
            float a = CapsuleDistance(p, {s * 0.2f, s * 0.52f}, {s * 0.42f, s * 0.74f}, s * 0.1f);
            float b = CapsuleDistance(p, {s * 0.42f, s * 0.74f}, {s * 0.8f, s * 0.28f}, s * 0.1f);
            return std::min(a, b);
          }, flat);
    case IconKind::Coin: {
      const Color gold{1.f, 0.78f, 0.18f, 1};
      auto pts = StarPoints(s * 0.5f, s * 0.52f, s * 0.24f, s * 0.11f);
      return Paint(size, size,
          [&](float x, float y) { return Len({x - s * 0.5f, y - s * 0.5f}) - (s * 0.5f - 0.5f); },
          [&](float x, float y, float) {
            float r = Len({x - s * 0.5f, y - s * 0.5f}) / (s * 0.5f);
            Color col = Mix(Lighten(gold, 0.35f), Scale(gold, 0.78f), y / s);
            // One ramp rises and the other falls, so their product darkens just a ring between
            // about 0.72 and 0.9 of the radius.
            col = Mix(col, Scale(gold, 0.6f), Smooth(0.72f, 0.78f, r) * (1 - Smooth(0.84f, 0.9f, r)));
            col = Mix(col, Scale(gold, 0.7f), Smooth(0.92f, 1.f, r));
            float star = PolygonDistance(x, y, pts.data(), pts.size());
            // Turns the star's distance into coverage with a one-pixel soft edge: 0 on the outline
            // gives half.
            col = Mix(col, Scale(gold, 0.72f), Clamp01(0.5f - star));
            float hx = (x - s * 0.36f) / s, hy = (y - s * 0.3f) / s;
            col = Mix(col, Color::White(), (1 - Smooth(0.0f, 0.16f, std::sqrt(hx * hx + hy * hy))) * 0.5f);
            return col;
          });
    }
    case IconKind::Star:
      return Star(size, {1.f, 0.8f, 0.15f, 1});
  }
  // A kind with no case above gets a texture of the requested size that nothing is painted on.
  return std::make_shared<Texture>(size, size);
}

Sprite ProceduralArt::MakeSprite(TexturePtr texture, float pixelsPerUnit, Vec2 pivot) {
  return Sprite::FromTexture(std::move(texture), pixelsPerUnit, pivot);
}

Sprite ProceduralArt::PanelSprite(float radius, Color top, Color bottom, Color border,
                                  float borderWidth, float pixelsPerUnit) {
  // The middle band is stretched by nine-slice drawing; the gradient is kept by making it tall.
  int r = static_cast<int>(std::ceil(radius));
  // Radius 12.5 gives r = 13, so the panel is 30 wide and 64 high. The corners take 14 on each
  // side, leaving a middle 2 wide and 36 high to stretch.
  int w = 2 * r + 4, h = std::max(2 * r + 4, 64);
  Sprite s = Sprite::FromTexture(RoundedPanel(w, h, radius, top, bottom, border, borderWidth),
                                 pixelsPerUnit);
  // One pixel more than the rounded-up radius keeps the curve and its soft edge out of the
  // stretched middle.
  s.borderLeft = s.borderRight = static_cast<float>(r + 1);
  s.borderTop = s.borderBottom = static_cast<float>(r + 1);
  return s;
}

}  // namespace bg
