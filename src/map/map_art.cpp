/*
 * Paints the level map's pictures in code: ground tiles, path stones, decorations, level buttons,
 * icons, a shadow and a sign. A request goes through Cached, which paints a sprite the first time
 * and hands out the stored one afterwards. The painters build each picture back to front, so the
 * order of fills decides what covers what. A shape is a function giving a signed distance,
 * negative inside and zero on the edge; its colour is flat or worked out from x, y and that
 * distance. Prepare fills the cache for one theme ahead of use, while PaintAfresh paints the same
 * pictures and bypasses it.
 */
#include "map/map_art.h"

#include <array>
#include <cmath>
#include <map>

#include "platform/render/raster.h"
#include "ui/painter.h"
#include "ui/ui_art.h"

namespace bg {

namespace {

using namespace paint;

// Used for the buttons, icons and sign. Fixed pixel amounts in their painters, such as a 3-pixel
// outline, do not grow with it, unlike the sizes given as fractions of s.
constexpr float kPpu = UiArt::kPixelsPerUnit;
// The ground, the plants and the stones are soft pictures: painted at one pixel a unit, at the
// size they are shown, they draw on a phone's screen without scaling.
constexpr float kGroundPpu = 1;
constexpr float kDecorationPpu = 1;
// The plants are drawn at this fraction of their design size.
constexpr float kDecorationScale = 0.8f;

// Returns the sprite stored under `key`, calling `make` only when there is none. The reference
// stays valid as later sprites are added, because a std::map does not move its elements and
// nothing here erases them.
template <class Make>
const Sprite& Cached(const std::string& key, Make&& make) {
  // A static inside a template exists once per instantiation, and each calling lambda is a type of
  // its own, so every call site has its own map. There is no single cache to clear or count.
  static std::map<std::string, Sprite> cache;
  auto it = cache.find(key);
  if (it == cache.end()) it = cache.emplace(key, make()).first;
  return it->second;
}

// Noise that repeats every `period` pixels down the picture, so tiles meet without a seam.
float TileNoise(float x, float y, float period, float scale) {
  // At y = 0 the weight t is 0 and the result is Noise(x / scale, 0); at y = period it is 1 and
  // the second term gives the same value. Between them the two samples blend, so y must stay
  // within 0 to period.
  const float t = y / period;
  return Noise(x / scale, y / scale) * (1 - t) + Noise(x / scale, (y - period) / scale) * t;
}

// The colours of one theme's ground and path stones. The decorations take theirs from
// PaintDecoration instead, so a new theme needs a branch in both places.
struct Palette {
  Color ground, light, dark, stone, accent;
};

// A name that matches no branch gets the last palette, which is also the look of the default
// theme.
Palette PaletteOf(const std::string& theme) {
  if (theme == "forest") return {Rgb(0x3f8a4a), Rgb(0x5aa55c), Rgb(0x2d6b3a), Rgb(0xc9b48f), Rgb(0xe8f0a0)};
  if (theme == "pond") return {Rgb(0x6cc07a), Rgb(0x8fd79a), Rgb(0x4c9e62), Rgb(0xe6e0cf), Rgb(0xffffff)};
  if (theme == "autumn") return {Rgb(0xc9a24a), Rgb(0xdcb865), Rgb(0xa67f33), Rgb(0xe9dcc0), Rgb(0xe8552a)};
  if (theme == "snow") return {Rgb(0xe6f1fa), Rgb(0xffffff), Rgb(0xbcd3e8), Rgb(0x9db6cc), Rgb(0x8fc8ff)};
  if (theme == "candy") return {Rgb(0xf7c6dc), Rgb(0xfde0ec), Rgb(0xe59ac0), Rgb(0xffffff), Rgb(0x7fd6c2)};
  return {Rgb(0x72c257), Rgb(0x8fd670), Rgb(0x57a645), Rgb(0xf1e2c0), Rgb(0xff8fb1)};
}

// The default density suits decorations; the ground passes its own. The density given here must be
// the one the canvas was sized with, or the sprite is shown at the wrong size.
Sprite Make(Painter& p, float ppu = kDecorationPpu) { return Sprite::FromTexture(p.texture(), ppu); }

// Makes one ground tile that joins itself top to bottom: smooth shading first, then the flecks
// over it. The left and right edges are not matched, so tiles can be stacked but not set side by
// side without a seam.
Sprite PaintGround(const std::string& theme) {
  const Palette pal = PaletteOf(theme);
  const int w = static_cast<int>(MapArt::kGroundWidth * kGroundPpu), h = static_cast<int>(MapArt::kGroundHeight * kGroundPpu);
  Painter p(w, h);
  const float H = static_cast<float>(h);
  {
    // The grass's shading is smooth: painted at half size and enlarged, it costs a quarter.
    Painter half(w / 2, h / 2);
    // The constant distance of -1 counts as inside everywhere, so the whole half-size canvas is
    // filled.
    half.Fill([](float, float) { return -1.f; }, [&](float hx, float hy, float) {
      // Back to full-size pixels, so that the noise repeats after H, the height of the finished
      // tile, and not after the half canvas's height.
      const float x = hx * 2, y = hy * 2;
      const float big = TileNoise(x, y, H, 38), small = TileNoise(x + 50, y, H, 9);
      // The broad noise picks dark, ground or light in overlapping steps. A value of 0.7 is past
      // 0.6, so it gives the full ground colour, and lies halfway from 0.55 to 0.85, so 0.35 of
      // the light colour is mixed in. The fine noise then darkens small spots.
      Color c = Mix(pal.dark, pal.ground, Smoothstep(0.25f, 0.6f, big));
      c = Mix(c, pal.light, Smoothstep(0.55f, 0.85f, big) * 0.7f);
      return Mix(c, Shade(c, 0.9f), Smoothstep(0.6f, 0.9f, small) * 0.5f);
    });
    BlitOptions enlarge;
    enlarge.clampEdges = true;
    // The scale of 2 undoes the halving above. The integer division drops a remainder, so only an
    // even width and height are covered exactly.
    Blit(p.canvas(), half.canvas(), half.canvas().Bounds(), Affine2D{2, 0, 0, 2, 0, 0}, enlarge);
  }
  // Little flecks (flowers, pebbles, sprinkles) scattered evenly; each also painted one tile
  // up and down so those near the edge continue on the next tile.
  for (int i = 0; i < 70; ++i) {
    const float fx = static_cast<float>(i);
    // Place and radius (1 to 2.3 pixels for a hash from 0 to 1) come from the index alone, with a
    // different second argument for each, so the three values are not tied together.
    const float cx = Hash(fx, 1) * static_cast<float>(w), cy = Hash(fx, 2) * H, r = 1.0f + Hash(fx, 3) * 1.3f;
    const Color fleck = i % 3 == 0 ? pal.accent : i % 3 == 1 ? Tint(pal.light, 0.5f) : Shade(pal.dark, 0.9f);
    // With H at 1000, a fleck at cy = 1 with radius 2 is cut by the top edge; its copy at 1001
    // paints the missing part along the bottom edge, where the tile above meets this one.
    for (float dy : {-H, 0.f, H}) {
      p.Fill([=](float x, float y) { return Circle(x, y, cx, cy + dy, r); }, fleck, Around(cx, cy + dy, r, r));
    }
  }
  return Make(p, kGroundPpu);
}

// --- decorations

struct Canvas {
  // A square canvas for one decoration. A design of 120 units becomes 96 pixels, and at one pixel
  // a unit it is also shown 96 units wide.
  Painter p;
  // The painters place things as fractions of this, so they follow kDecorationScale. Bare numbers
  // in them are pixels and do not.
  float s;  // pixels across
  explicit Canvas(float units)
      : p(static_cast<int>(units * kDecorationScale * kDecorationPpu), static_cast<int>(units * kDecorationScale * kDecorationPpu)),
        s(units * kDecorationScale * kDecorationPpu) {}
};

// A flat ellipse, about a third as high as it is wide. Call it before the object is painted, or it
// darkens the object's foot.
void GroundShadow(Canvas& c, float cx, float cy, float rx) {

  // The distance here is a fraction of the radius, from -1 at the centre to 0 at the rim. The
  // opacity is a full 0.22 out to two thirds of the way and then fades: at five sixths, d is -1/6
  // and it is 0.11.
  c.p.Fill([=](float x, float y) { return std::hypot((x - cx) / rx, (y - cy) / (rx * 0.32f)) - 1; },
           [](float, float, float d) { return Color{0, 0, 0, 0.22f * Clamp01(-d * 3)}; }, Around(cx, cy, rx, rx * 0.32f));
}

// A ball lit from the upper left with a dark rim; tree crowns, bushes and the snowman are built
// from it.
void Blob(Canvas& c, float cx, float cy, float r, Color base) {
  c.p.Fill([=](float x, float y) { return Circle(x, y, cx, cy, r); },
           [=](float x, float y, float d) {
             // lx and ly run from -1 to 1 across the ball, with y growing downwards. At (-0.5,
             // -0.8) the weight below is 0.945, close to the light tint; at the opposite point it
             // is 0.055, close to the shade.
             const float lx = (x - cx) / r, ly = (y - cy) / r;
             Color col = Mix(Shade(base, 0.78f), Tint(base, 0.18f), Clamp01(0.5f - 0.5f * (lx * 0.5f + ly * 0.8f)));
             // Here the distance is in pixels, so the rim is 3 pixels deep whatever the radius. It
             // separates blobs of one colour where they overlap.
             return Mix(col, Shade(base, 0.6f), Smoothstep(-3.f, 0.f, d));
           },
           Around(cx, cy, r, r));
}

Sprite RoundTree(Color leaves) {
  Canvas c(120);
  const float s = c.s;
  GroundShadow(c, s * 0.5f, s * 0.9f, s * 0.3f);
  c.p.Fill([=](float x, float y) { return RoundBox(x, y, s * 0.5f, s * 0.76f, s * 0.06f, s * 0.15f, s * 0.03f); },
           [=](float x, float, float) { return x < s * 0.5f ? Rgb(0x9a6233) : Rgb(0x7a4a22); });
  // The two darker side blobs go first so that the brighter middle one overlaps them and seems
  // nearer.
  Blob(c, s * 0.33f, s * 0.48f, s * 0.2f, Shade(leaves, 0.9f));
  Blob(c, s * 0.67f, s * 0.46f, s * 0.2f, Shade(leaves, 0.9f));
  Blob(c, s * 0.5f, s * 0.33f, s * 0.25f, leaves);
  for (int i = 0; i < 5; ++i) {
    const float fi = static_cast<float>(i);
    // The light specks are kept to a box around the crown's middle, 0.32 to 0.68 of the width and
    // 0.25 to 0.55 of the height.
    const float cx = s * (0.32f + 0.36f * Hash(fi, 7)), cy = s * (0.25f + 0.3f * Hash(fi, 8));
    c.p.Fill([=](float x, float y) { return Circle(x, y, cx, cy, s * 0.025f); }, Tint(leaves, 0.45f), Around(cx, cy, s * 0.03f, s * 0.03f));
  }
  return Make(c.p);
}

Sprite Pine(Color needles, bool snowy) {
  Canvas c(130);
  const float s = c.s;
  GroundShadow(c, s * 0.5f, s * 0.92f, s * 0.25f);
  c.p.Fill([=](float x, float y) { return RoundBox(x, y, s * 0.5f, s * 0.85f, s * 0.05f, s * 0.08f, 2); }, Rgb(0x6e4422));
  for (int tier = 0; tier < 3; ++tier) {
    const float ft = static_cast<float>(tier);
    // Each tier starts lower and is wider than the last: tops at 0.06, 0.26 and 0.46 of s, bottoms
    // at 0.42, 0.60 and 0.78. A tier's tip therefore lies on the one above, which must already be
    // painted.
    const float top = s * (0.06f + 0.2f * ft), bottom = s * (0.42f + 0.18f * ft), half = s * (0.2f + 0.07f * ft);
    std::array<Vec2, 3> tri{Vec2{s * 0.5f - half, bottom}, Vec2{s * 0.5f, top}, Vec2{s * 0.5f + half, bottom}};
    // Taking 2 from the distance grows the triangle by 2 pixels and rounds its corners.
    c.p.Fill([=](float x, float y) { return Polygon(x, y, tri) - 2; },
             [=](float x, float y, float) {
               Color col = x < s * 0.5f ? Tint(needles, 0.12f) : Shade(needles, 0.85f);
               // Snow covers about the top third of each tier, and the sine moves its lower border
               // up and down by 6 pixels. For the first tier (s = 104) the border is near y = 19,
               // between 13 and 25.
               if (snowy && y < top + (bottom - top) * 0.35f + 6 * std::sin(x * 0.15f)) col = Mix(col, Rgb(0xffffff), 0.9f);
               return col;
             });
  }
  return Make(c.p);
}

Sprite Bush(Color leaves, Color berries) {
  Canvas c(90);
  const float s = c.s;
  GroundShadow(c, s * 0.5f, s * 0.78f, s * 0.38f);
  Blob(c, s * 0.3f, s * 0.6f, s * 0.2f, Shade(leaves, 0.92f));
  Blob(c, s * 0.7f, s * 0.6f, s * 0.2f, Shade(leaves, 0.92f));
  Blob(c, s * 0.5f, s * 0.5f, s * 0.25f, leaves);
  for (int i = 0; i < 4; ++i) {
    const float fi = static_cast<float>(i);
    // The berries keep to the middle of the bush, 0.3 to 0.7 across and 0.42 to 0.62 down, and are
    // painted last to lie on the leaves.
    const float cx = s * (0.3f + 0.4f * Hash(fi, 11)), cy = s * (0.42f + 0.2f * Hash(fi, 12));
    c.p.Fill([=](float x, float y) { return Circle(x, y, cx, cy, s * 0.04f); }, berries, Around(cx, cy, s * 0.05f, s * 0.05f));
  }
  return Make(c.p);
}

Sprite Flowers(Color petal) {
  Canvas c(80);
  const float s = c.s;
  // Each flower is finished, stem, petals and centre, before the next begins, so where two overlap
  // the later one is wholly in front.
  for (int i = 0; i < 6; ++i) {
    const float fi = static_cast<float>(i);
    const float cx = s * (0.2f + 0.6f * Hash(fi, 21)), cy = s * (0.3f + 0.5f * Hash(fi, 22));
    c.p.Fill([=](float x, float y) { return Segment(x, y, cx, cy, cx, cy + s * 0.15f, s * 0.015f); }, Rgb(0x3f8a3a));
    for (int k = 0; k < 5; ++k) {
      // Five steps of 1.2566 radians make a full turn, so the petals are evenly spaced. Changing
      // the number of petals means changing this step too.
      const float a = static_cast<float>(k) * 1.2566f;
      const float px = cx + std::cos(a) * s * 0.045f, py = cy + std::sin(a) * s * 0.045f;
      c.p.Fill([=](float x, float y) { return Circle(x, y, px, py, s * 0.04f); }, petal, Around(px, py, s * 0.05f, s * 0.05f));
    }
    c.p.Fill([=](float x, float y) { return Circle(x, y, cx, cy, s * 0.03f); }, Rgb(0xffc21a), Around(cx, cy, s * 0.04f, s * 0.04f));
  }
  return Make(c.p);
}

Sprite Mushroom() {
  Canvas c(70);
  const float s = c.s;
  GroundShadow(c, s * 0.5f, s * 0.85f, s * 0.3f);
  c.p.Fill([=](float x, float y) { return RoundBox(x, y, s * 0.5f, s * 0.68f, s * 0.12f, s * 0.18f, s * 0.08f); }, Rgb(0xfff1dc));
  // The larger of two distances keeps only what is inside both shapes: the circle and the
  // half-plane above its centre. That leaves a dome with a flat underside, which covers the top of
  // the stem.
  c.p.Fill([=](float x, float y) { return std::max(Circle(x, y, s * 0.5f, s * 0.52f, s * 0.34f), y - s * 0.52f); },
           [=](float, float y, float) { return Mix(Rgb(0xff5a4a), Rgb(0xc8302a), y / (s * 0.52f)); });
  for (auto [dx, dy] : {std::pair{0.38f, 0.32f}, {0.6f, 0.28f}, {0.5f, 0.43f}, {0.72f, 0.44f}, {0.28f, 0.45f}}) {
    // The spots are not clipped to the cap. These positions, with a radius of 0.045, all fall
    // inside it; one nearer the edge would stick out.
    const float cx = s * dx, cy = s * dy;
    c.p.Fill([=](float x, float y) { return Circle(x, y, cx, cy, s * 0.045f); }, Color::White(), Around(cx, cy, s * 0.05f, s * 0.05f));
  }
  return Make(c.p);
}

Sprite Rock(Color stone) {
  Canvas c(80);
  const float s = c.s;
  GroundShadow(c, s * 0.5f, s * 0.74f, s * 0.4f);
  // Dividing x by 1.5 stretches a circle of radius 0.2 into an ellipse 0.3 by 0.2 of s. The
  // smaller stone after it is made the same way and overlaps its right side.
  c.p.Fill([=](float x, float y) { return std::hypot((x - s * 0.5f) / 1.5f, y - s * 0.58f) - s * 0.2f; },
           [=](float x, float y, float) {
             return Mix(Tint(stone, 0.3f), Shade(stone, 0.7f), Clamp01((x - s * 0.3f) / s + (y - s * 0.4f) / s));
           });
  c.p.Fill([=](float x, float y) { return std::hypot((x - s * 0.75f) / 1.3f, y - s * 0.66f) - s * 0.1f; },
           Shade(stone, 0.85f));
  return Make(c.p);
}

Sprite Pond() {
  Canvas c(150);
  const float s = c.s;
  c.p.Fill([=](float x, float y) { return std::hypot((x - s * 0.5f) / 1.7f, y - s * 0.55f) - s * 0.25f; },
           [=](float x, float y, float d) {
             Color col = Mix(Rgb(0x7fd3f5), Rgb(0x2f8fd0), Clamp01((y - s * 0.35f) / (s * 0.4f)));
             // The noise is stretched more along x than y, which makes the glints wide and flat
             // like ripples.
             col = Mix(col, Color::White(), Smoothstep(0.65f, 0.9f, Noise(x / 14, y / 5)) * 0.35f);
             // The x distance is divided by 1.7, so the 6-pixel pale shore at the top and bottom
             // is about 10 pixels wide at the left and right ends.
             return Mix(col, Rgb(0xe6f6ff), Smoothstep(-6.f, 0.f, d) * 0.8f);
           });
  for (auto [dx, dy] : {std::pair{0.32f, 0.52f}, {0.62f, 0.62f}, {0.5f, 0.45f}}) {
    const float cx = s * dx, cy = s * dy;
    c.p.Fill([=](float x, float y) {
      // The larger of the pad and the negated segment cuts the segment out of the pad. It runs
      // from the pad's centre to beyond its rim, leaving the notch of a lily leaf.
      return std::max(std::hypot((x - cx) / 1.4f, y - cy) - s * 0.05f, -Segment(x, y, cx, cy, cx + s * 0.09f, cy - s * 0.02f, s * 0.012f));
    }, Rgb(0x4fb84a), Around(cx, cy, s * 0.08f, s * 0.06f));
  }
  // The pink blossom sits on the third pad, the one at 0.5, 0.45; move the two together.
  const float fx = s * 0.5f, fy = s * 0.44f;
  c.p.Fill([=](float x, float y) { return Circle(x, y, fx, fy - s * 0.01f, s * 0.025f); }, Rgb(0xff9fc6), Around(fx, fy, s * 0.04f, s * 0.04f));
  return Make(c.p);
}

Sprite Reeds() {
  Canvas c(80);
  const float s = c.s;
  for (int i = 0; i < 5; ++i) {
    const float fi = static_cast<float>(i);
    // The stalks fan out: the first leans left by 0.1 of s, the middle one stands upright and the
    // last leans right by 0.1. The hash varies their height.
    const float bx = s * (0.3f + 0.1f * fi), tx = bx + (fi - 2) * s * 0.05f, ty = s * (0.12f + 0.1f * Hash(fi, 31));
    c.p.Fill([=](float x, float y) { return Segment(x, y, bx, s * 0.88f, tx, ty, s * 0.014f); }, Rgb(0x4f8f3a));
    if (i % 2 == 0) {
      c.p.Fill([=](float x, float y) { return RoundBox(x, y, tx, ty + s * 0.1f, s * 0.025f, s * 0.07f, s * 0.025f); }, Rgb(0x7a4a22));
    }
  }
  return Make(c.p);
}

Sprite Pumpkin() {
  Canvas c(80);
  const float s = c.s;
  GroundShadow(c, s * 0.5f, s * 0.8f, s * 0.36f);
  // The middle lobe comes last so that it lies over both side lobes.
  for (float dx : {-0.16f, 0.16f, 0.f}) {
    const float cx = s * (0.5f + dx);
    // Each lobe is shaded from light to dark across its own width, which shows the grooves between
    // them.
    c.p.Fill([=](float x, float y) { return std::hypot((x - cx) / 0.8f, y - s * 0.58f) - s * 0.2f; },
             [=](float x, float, float) { return Mix(Rgb(0xffa53a), Rgb(0xd8661a), Clamp01((x - cx + s * 0.15f) / (s * 0.3f))); });
  }
  c.p.Fill([=](float x, float y) { return Segment(x, y, s * 0.5f, s * 0.4f, s * 0.55f, s * 0.28f, s * 0.03f); }, Rgb(0x5a8a2a));
  return Make(c.p);
}

Sprite Snowman() {
  Canvas c(100);
  const float s = c.s;
  GroundShadow(c, s * 0.5f, s * 0.9f, s * 0.3f);
  Blob(c, s * 0.5f, s * 0.7f, s * 0.2f, Rgb(0xf4f9ff));
  Blob(c, s * 0.5f, s * 0.38f, s * 0.14f, Rgb(0xf4f9ff));
  // The body's top is at 0.5 and the head's bottom at 0.52; the scarf spans 0.49 to 0.55 and
  // covers the join, so it has to follow both.
  c.p.Fill([=](float x, float y) { return RoundBox(x, y, s * 0.5f, s * 0.52f, s * 0.15f, s * 0.03f, s * 0.02f); }, Rgb(0xe8473a));
  for (float dx : {-0.05f, 0.05f}) {
    const float cx = s * (0.5f + dx);
    c.p.Fill([=](float x, float y) { return Circle(x, y, cx, s * 0.35f, s * 0.018f); }, Rgb(0x2a2a2a), Around(cx, s * 0.35f, s * 0.02f, s * 0.02f));
  }
  std::array<Vec2, 3> nose{Vec2{s * 0.5f, s * 0.38f}, Vec2{s * 0.5f, s * 0.42f}, Vec2{s * 0.62f, s * 0.41f}};
  c.p.Fill([=](float x, float y) { return Polygon(x, y, nose); }, Rgb(0xff8a1e));
  c.p.Fill([=](float x, float y) { return RoundBox(x, y, s * 0.5f, s * 0.2f, s * 0.1f, s * 0.07f, 2); }, Rgb(0x333344));
  return Make(c.p);
}

Sprite Lollipop(Color swirl) {
  Canvas c(110);
  const float s = c.s;
  GroundShadow(c, s * 0.5f, s * 0.93f, s * 0.18f);
  c.p.Fill([=](float x, float y) { return Segment(x, y, s * 0.5f, s * 0.45f, s * 0.5f, s * 0.92f, s * 0.025f); }, Rgb(0xfff6e8));
  // The disc reaches down to 0.54 of s and the stick starts at 0.45, so painting the disc second
  // hides the stick's end.
  c.p.Fill([=](float x, float y) { return Circle(x, y, s * 0.5f, s * 0.32f, s * 0.22f); },
           [=](float x, float y, float d) {
             const float a = std::atan2(y - s * 0.32f, x - s * 0.5f), r = std::hypot(x - s * 0.5f, y - s * 0.32f) / (s * 0.22f);
             // The angle jumps by a full turn on the left side of the disc. The sine hides the
             // jump only while the angle's factor is a whole number; 1.5, say, would leave a
             // visible line there. The factor 9 sets how tightly the spiral winds.
             const float band = std::sin(a * 1 + r * 9);
             return Mix(Mix(Color::White(), swirl, Smoothstep(-0.2f, 0.2f, band)), Shade(swirl, 0.7f), Smoothstep(-4.f, 0.f, d));
           });
  return Make(c.p);
}

Sprite CandyCane() {
  Canvas c(100);
  const float s = c.s;
  GroundShadow(c, s * 0.45f, s * 0.93f, s * 0.15f);
  auto cane = [=](float x, float y) {
    const float stick = Segment(x, y, s * 0.42f, s * 0.3f, s * 0.42f, s * 0.92f, s * 0.06f);
    // A ring of radius 0.14 cut to its upper half. Its left side lies at 0.56 - 0.14 = 0.42, the
    // stick's own x, and it ends at the stick's top, so the two join smoothly.
    const float hook = std::max(std::fabs(Circle(x, y, s * 0.56f, s * 0.3f, s * 0.14f)) - s * 0.06f, y - s * 0.3f);
    // The smaller of two distances unites the shapes, so the stripes run on from stick to hook.
    return std::min(stick, hook);
  };
  c.p.Fill(cane, [=](float x, float y, float) {
    // Points with equal x + y share a colour, which makes the stripes diagonal; each is about 35
    // pixels long measured along x or y.
    return std::sin((x + y) * 0.09f) > 0 ? Rgb(0xe8313a) : Rgb(0xfff6f6);
  });
  return Make(c.p);
}

Sprite Gumdrop(Color candy) {
  Canvas c(70);
  const float s = c.s;
  GroundShadow(c, s * 0.5f, s * 0.84f, s * 0.34f);
  c.p.Fill([=](float x, float y) { return std::max(Circle(x, y, s * 0.5f, s * 0.8f, s * 0.36f), s * 0.4f - y) ; },
           [=](float x, float y, float) {
             Color col = Mix(Tint(candy, 0.3f), Shade(candy, 0.8f), Clamp01((x - s * 0.3f) / (s * 0.5f)));
             // Rounding down to cells of 5 pixels gives a whole square one hash value. Squares
             // above 0.93 turn mostly white and look like grains of sugar.
             return Mix(col, Color::White(), Hash(std::floor(x / 5), std::floor(y / 5)) > 0.93f ? 0.8f : 0.f);
           });
  return Make(c.p);
}

// Variants from 3 upwards share each theme's default branch, and an unknown theme falls through to
// the last switch, matching PaletteOf's fallback.
Sprite PaintDecoration(const std::string& theme, int v) {
  if (theme == "forest") {
    switch (v) {
      case 0: return Pine(Rgb(0x2f7a48), false);
      case 1: return Pine(Rgb(0x3f9a58), false);
      case 2: return Mushroom();
      default: return Bush(Rgb(0x3a8a4a), Rgb(0xd8304a));
    }
  }
  if (theme == "pond") {
    switch (v) {
      case 0: return Pond();
      case 1: return Reeds();
      case 2: return Rock(Rgb(0xa9b4bc));
      default: return Flowers(Color::White());
    }
  }
  if (theme == "autumn") {
    switch (v) {
      case 0: return RoundTree(Rgb(0xf08a2a));
      case 1: return RoundTree(Rgb(0xd9462a));
      case 2: return Pumpkin();
      default: return Bush(Rgb(0xc98a2a), Rgb(0x8a2a1a));
    }
  }
  if (theme == "snow") {
    switch (v) {
      case 0: return Pine(Rgb(0x2f6f58), true);
      case 1: return Snowman();
      case 2: return Rock(Rgb(0x9fc8e8));
      default: return Pine(Rgb(0x3f8a6a), true);
    }
  }
  if (theme == "candy") {
    switch (v) {
      case 0: return Lollipop(Rgb(0xff5fa2));
      case 1: return CandyCane();
      case 2: return Gumdrop(Rgb(0x7fd6c2));
      default: return Lollipop(Rgb(0x8f6fff));
    }
  }
  switch (v) {
    case 0: return RoundTree(Rgb(0x4fb84a));
    case 1: return Bush(Rgb(0x5ab84a), Rgb(0xff5a6a));
    case 2: return Flowers(Rgb(0xff8fb1));
    default: return Mushroom();
  }
}

// Paints only the round body for one state. The number, stars, lock and glow are separate parts of
// the LevelButton component.
Sprite PaintButton(MapButtonArt art) {
  const float units = 92;
  Painter p(static_cast<int>(units * kPpu), static_cast<int>(units * kPpu));
  const float s = static_cast<float>(p.w()), c = s / 2, r = s * 0.42f;
  Color base = art == MapButtonArt::Current ? Rgb(0xff5fa2) : art == MapButtonArt::Played ? Rgb(0x4fb8f0) : Rgb(0x9aa3ad);
  // A white rim, a darker lip underneath for depth, then the glossy face.
  p.Fill([=](float x, float y) { return Circle(x, y, c, c + s * 0.04f, r + s * 0.05f); }, Shade(base, 0.5f));
  // The rim is painted over the lip, which is the same circle set 0.04 of s lower, so just a
  // crescent of the lip shows underneath.
  p.Fill([=](float x, float y) { return Circle(x, y, c, c, r + s * 0.05f); },
         art == MapButtonArt::Locked ? Rgb(0xd7dde2) : Rgb(0xfffaf0));
  GlossyBall(p, c, c, r, base);
  if (art == MapButtonArt::Locked) {
    // A few cracks, so it reads as a stone.
    p.Fill([=](float x, float y) { return Segment(x, y, c - r * 0.6f, c + r * 0.2f, c - r * 0.2f, c + r * 0.5f, 1.5f); },
           Color{0, 0, 0, 0.18f});
  }
  return Sprite::FromTexture(p.texture(), kPpu);
}

// Each icon is painted in its own case; a MapIcon value without one would come back with nothing
// painted on it.
Sprite PaintIcon(MapIcon icon) {
  const float units = 64;
  Painter p(static_cast<int>(units * kPpu), static_cast<int>(units * kPpu));
  const float s = static_cast<float>(p.w()), c = s / 2;
  auto outline = Rgb(0x5a2a0a);
  switch (icon) {
    case MapIcon::RateUs: {
      auto outer = StarPoints(c, c + 2, s * 0.46f, s * 0.2f);
      // The outline is the star grown by 3 pixels and moved down by 3, which makes it heavier
      // below than above.
      p.Fill([=](float x, float y) { return Polygon(x, y - 3, outer) - 3; }, outline);
      p.Fill([=](float x, float y) { return Polygon(x, y, outer); },
             [=](float, float y, float) { return Mix(Rgb(0xfff07a), Rgb(0xffa800), y / s); });
      break;
    }
    case MapIcon::Offer: {
      p.Fill([=](float x, float y) { return RoundBox(x, y, c, s * 0.62f, s * 0.36f, s * 0.28f, 6) - 3; }, outline);
      p.Fill([=](float x, float y) { return RoundBox(x, y, c, s * 0.62f, s * 0.36f, s * 0.28f, 6); }, Rgb(0xe84a8a));
      p.Fill([=](float x, float y) { return RoundBox(x, y, c, s * 0.36f, s * 0.42f, s * 0.1f, 5); }, Rgb(0xff6fa8));
      p.Fill([=](float x, float y) { return RoundBox(x, y, c, s * 0.6f, s * 0.07f, s * 0.33f, 2); }, Rgb(0xffd24a));
      for (int side = -1; side <= 1; side += 2) {
        const float fs = static_cast<float>(side);
        // The absolute distance to a circle, less half a thickness, gives a ring: here the two
        // loops of the bow.
        p.Fill([=](float x, float y) { return std::fabs(Circle(x, y, c + fs * s * 0.13f, s * 0.2f, s * 0.1f)) - s * 0.035f; }, Rgb(0xffd24a));
      }
      break;
    }
    case MapIcon::DailyAds: {
      p.Fill([=](float x, float y) { return RoundBox(x, y, c, s * 0.55f, s * 0.42f, s * 0.3f, 10) - 3; }, outline);
      p.Fill([=](float x, float y) { return RoundBox(x, y, c, s * 0.55f, s * 0.42f, s * 0.3f, 10); }, Rgb(0x9b5de5));
      p.Fill([=](float x, float y) { return RoundBox(x, y, c, s * 0.55f, s * 0.32f, s * 0.21f, 6); }, Rgb(0x2a1a4a));
      std::array<Vec2, 3> play{Vec2{c - s * 0.08f, s * 0.43f}, Vec2{c - s * 0.08f, s * 0.67f}, Vec2{c + s * 0.13f, s * 0.55f}};
      p.Fill([=](float x, float y) { return Polygon(x, y, play); }, Color::White());
      p.Fill([=](float x, float y) { return std::min(Segment(x, y, c, s * 0.25f, c - s * 0.15f, s * 0.08f, 3),
                                                     Segment(x, y, c, s * 0.25f, c + s * 0.15f, s * 0.08f, 3)); }, outline);
      break;
    }
    case MapIcon::Chapters: {
      for (int side = -1; side <= 1; side += 2) {
        const float fs = static_cast<float>(side);
        // The left page mirrors the right through fs, so its corners run the other way round.
        // Polygon therefore has to accept both directions.
        std::array<Vec2, 4> page{Vec2{c, s * 0.28f}, Vec2{c + fs * s * 0.42f, s * 0.2f}, Vec2{c + fs * s * 0.42f, s * 0.76f},
                                 Vec2{c, s * 0.84f}};
        p.Fill([=](float x, float y) { return Polygon(x, y, page) - 3; }, outline);
        p.Fill([=](float x, float y) { return Polygon(x, y, page); }, side < 0 ? Rgb(0xfff6e0) : Rgb(0xf3e6c8));
        for (int line = 0; line < 3; ++line) {
          const float ly = s * (0.4f + 0.12f * static_cast<float>(line));
          p.Fill([=](float x, float y) { return Segment(x, y, c + fs * s * 0.1f, ly, c + fs * s * 0.32f, ly - s * 0.03f, 1.5f); },
                 Rgb(0xc0a070));
        }
      }
      // The spine goes last, over the edge where the second page's outline laps onto the first
      // page.
      p.Fill([=](float x, float y) { return Segment(x, y, c, s * 0.28f, c, s * 0.84f, 2.5f); }, Rgb(0xa0522d));
      break;
    }
    case MapIcon::SpinWheel: {
      p.Fill([=](float x, float y) { return Circle(x, y, c, c, s * 0.44f); }, outline);
      p.Fill([=](float x, float y) { return Circle(x, y, c, c, s * 0.4f); }, [=](float x, float y, float) {
        // The shift makes the angle run from 0 to a full turn, so no segment index is negative. At
        // 20 degrees it is about 3.49, which gives segment 4 and colour 0; the opposite point
        // gives segment 0 and the same colour.
        const float a = std::atan2(y - c, x - c) + 3.14159f;
        // The remainder brings an angle at the very end of the turn, which would give 8, back to
        // segment 0.
        const int seg = static_cast<int>(a / (6.28318f / 8)) % 8;
        const Color cols[] = {Rgb(0xff5a4a), Rgb(0xffd24a), Rgb(0x4fb8f0), Rgb(0x6fd05a)};
        return cols[seg % 4];
      });
      p.Fill([=](float x, float y) { return Circle(x, y, c, c, s * 0.09f); }, Rgb(0xfff6e0));
      std::array<Vec2, 3> pin{Vec2{c - s * 0.07f, s * 0.02f}, Vec2{c + s * 0.07f, s * 0.02f}, Vec2{c, s * 0.18f}};
      p.Fill([=](float x, float y) { return Polygon(x, y, pin); }, Rgb(0xfff6e0));
      break;
    }
    case MapIcon::Chest: {
      p.Fill([=](float x, float y) { return RoundBox(x, y, c, s * 0.58f, s * 0.42f, s * 0.3f, 8) - 3; }, outline);
      p.Fill([=](float x, float y) { return RoundBox(x, y, c, s * 0.62f, s * 0.42f, s * 0.24f, 6); }, Rgb(0xb0642a));
      p.Fill([=](float x, float y) { return RoundBox(x, y, c, s * 0.38f, s * 0.42f, s * 0.12f, 8); }, Rgb(0xd0843a));
      for (float dx : {-0.3f, 0.3f}) {
        p.Fill([=](float x, float y) { return RoundBox(x, y, c + dx * s, s * 0.56f, s * 0.04f, s * 0.3f, 2); }, Rgb(0xffd24a));
      }
      p.Fill([=](float x, float y) { return RoundBox(x, y, c, s * 0.52f, s * 0.07f, s * 0.08f, 3); }, Rgb(0xffd24a));
      break;
    }
    case MapIcon::PageUp:
    case MapIcon::PageDown: {
      const bool up = icon == MapIcon::PageUp;
      // The two arrows are mirror images about the middle height: each fraction f for up is 1 - f
      // for down. The tip of the upward one has the smaller value because y grows downwards.
      const float tip = up ? s * 0.2f : s * 0.8f, base = up ? s * 0.58f : s * 0.42f;
      std::array<Vec2, 3> head{Vec2{c - s * 0.28f, base}, Vec2{c, tip}, Vec2{c + s * 0.28f, base}};
      p.Fill([=](float x, float y) {
        return std::min(Polygon(x, y, head), RoundBox(x, y, c, up ? s * 0.66f : s * 0.34f, s * 0.1f, s * 0.14f, 3));
      }, Color::White());
      break;
    }
  }
  return Sprite::FromTexture(p.texture(), kPpu);
}

}  // namespace

const Sprite& MapArt::Ground(const std::string& theme) {
  return Cached("ground/" + theme, [&] { return PaintGround(theme); });
}

namespace {

Sprite PaintPathStone(const std::string& theme) {
  const Palette pal = PaletteOf(theme);
  Painter p(26, 20);
  const float w = static_cast<float>(p.w()), h = static_cast<float>(p.h());
  // An ellipse moved down by `dy` of the height and scaled by `k`. Its distance is a fraction of
  // the radius, so the fades below are fractions too, not pixels.
  auto oval = [=](float x, float y, float dy, float k) {
    return std::hypot((x - w / 2) / (w * 0.44f * k), (y - h * (0.46f + dy)) / (h * 0.38f * k)) - 1;
  };
  // The shadow is the stone's oval 2 pixels lower and 5 percent larger. Its lowest point is near
  // 19.2 of 20 pixels, so a larger offset would soon be cut off.
  p.Fill([=](float x, float y) { return oval(x, y, 0.1f, 1.05f); },
         [=](float, float, float d) { return Color{0.1f, 0.05f, 0, 0.35f * Clamp01(-d * 4)}; });
  p.Fill([=](float x, float y) { return oval(x, y, 0, 1); },
         [=](float, float y, float d) {
           Color c = Mix(Tint(pal.stone, 0.45f), Shade(pal.stone, 0.82f), y / h);
           return Mix(c, Shade(pal.stone, 0.6f), Smoothstep(-0.12f, 0.f, d));
         });
  return Sprite::FromTexture(p.texture(), 1);
}

}  // namespace

// Stones vary by theme only, so a whole path shares one sprite.
const Sprite& MapArt::PathStone(const std::string& theme) {
  return Cached("stone/" + theme, [&] { return PaintPathStone(theme); });
}

const Sprite& MapArt::LevelButton(MapButtonArt art) {
  return Cached("button/" + std::to_string(static_cast<int>(art)), [&] { return PaintButton(art); });
}

const Sprite& MapArt::Shadow() {
  return Cached("shadow", [] {
    Painter p(100, 40);
    const float w = static_cast<float>(p.w()), h = static_cast<float>(p.h());
    // The ellipse touches all four sides of the picture, but its opacity has reached 0 there, so
    // no edge shows. Halfway out d is -0.5 and the opacity is 0.225.
    p.Fill([=](float x, float y) { return std::hypot((x - w / 2) / (w / 2), (y - h / 2) / (h / 2)) - 1; },
           [](float, float, float d) { return Color{0, 0, 0, 0.3f * Clamp01(-d * 1.5f)}; });
    return Sprite::FromTexture(p.texture(), 1);
  });
}

const Sprite& MapArt::Decoration(const std::string& theme, int variant) {
  // The remainder keeps the sign of its left side in C++, hence the addition. With four variants,
  // -1 becomes 3 and 5 becomes 1. Wrapping before the key is built lets equal variants share one
  // sprite.
  variant = ((variant % kDecorations) + kDecorations) % kDecorations;
  return Cached("decoration/" + theme + "/" + std::to_string(variant), [&] { return PaintDecoration(theme, variant); });
}

const Sprite& MapArt::Sign() {
  return Cached("sign", [] {
    Painter p(static_cast<int>(120 * kPpu), static_cast<int>(44 * kPpu));
    const float w = static_cast<float>(p.w()), h = static_cast<float>(p.h());
    p.Fill([=](float x, float y) { return RoundBox(x, y, w / 2, h / 2 + 3, w / 2 - 2, h / 2 - 5, 12); }, Rgb(0x5a3214));
    p.Fill([=](float x, float y) { return RoundBox(x, y, w / 2, h / 2 - 1, w / 2 - 4, h / 2 - 6, 10); },
           [=](float x, float y, float) {
             // Noise sampled ten times more finely down than across gives long horizontal streaks,
             // like wood grain.
             const float grain = Noise(x / 30, y / 3);
             return Mix(Rgb(0xc98a4a), Rgb(0xa86a32), grain * 0.7f + y / h * 0.3f);
           });
    Sprite s = Sprite::FromTexture(p.texture(), kPpu);
    // The borders are set before the sprite enters the cache, as callers get only a const
    // reference.
    s.borderLeft = s.borderRight = 16;
    s.borderTop = s.borderBottom = 14;
    return s;
  });
}

const Sprite& MapArt::Icon(MapIcon icon) {
  return Cached("icon/" + std::to_string(static_cast<int>(icon)), [&] { return PaintIcon(icon); });
}

// Asks for each themed picture once and drops the result, so that later requests find it in the
// cache. Buttons, icons, the shadow and the sign are still painted when first asked for.
void MapArt::Prepare(const std::string& theme) {
  Ground(theme);
  PathStone(theme);
  for (int v = 0; v < kDecorations; ++v) Decoration(theme, v);
}

// Calls the painters directly, so each call does the full work again and leaves the cache
// unchanged. A picture added to Prepare belongs here too if both are to cover the same set.
void MapArt::PaintAfresh(const std::string& theme) {
  PaintGround(theme);
  PaintPathStone(theme);
  for (int v = 0; v < kDecorations; ++v) PaintDecoration(theme, v);
}

}  // namespace bg
