/*
 * Paints pictures for the game scene in code and hands them out as sprites that are made on first
 * request and then kept. Shapes are functions of a pixel that are negative inside and positive
 * outside, and later fills cover earlier ones, so the order of the calls is the order of the
 * layers. Backgrounds pass through a second store, PictureCache, because they cost the most to
 * paint. The component at the end spreads queued jobs over the frames after the first, one job per
 * update.
 */
#include "ui/scene_art.h"

#include <map>

#include "level/bubble_templates.h"
#include "level/level_checker.h"
#include "platform/render/font.h"
#include "platform/render/picture_cache.h"
#include "platform/render/text_layout.h"
#include "ui/painter.h"
#include "ui/ui_art.h"

namespace bg {

namespace {

using namespace paint;

// Sizes below are written in units and multiplied by one of these densities to get pixels. The
// same density must go to Sprite::FromTexture, or the sprite no longer has the size in units it
// was painted for.
constexpr float kWorld = SceneArt::kWorldPixelsPerUnit;
constexpr float kUi = UiArt::kPixelsPerUnit;

template <class Make>
const Sprite& Cached(const std::string& key, Make&& make) {
  // This static exists once per type of `make`, and every lambda has its own type, so each calling
  // method has its own map and keys need to differ only within one method. Entries are not erased
  // and map nodes do not move, so the returned references stay valid as more pictures are added.
  static std::map<std::string, Sprite> cache;
  auto it = cache.find(key);
  if (it == cache.end()) it = cache.emplace(key, make()).first;
  return it->second;
}

// Chooses a palette by name, then paints from back to front: sky, sun, far hills, trees or
// gumdrops, near hills, ground details, vignette. A name without a branch of its own keeps the
// colours set at the top.
Sprite PaintBackground(const std::string& name) {
  const int w = 540, h = 960;
  Painter p(w, h);
  const float W = static_cast<float>(w), H = static_cast<float>(h);
  Color skyTop = Rgb(0x62b8f0), skyBottom = Rgb(0xc9ecff);
  Color far = Rgb(0x8fd18a), near = Rgb(0x4fae52), ground = Rgb(0x3d9443);
  if (name == "forest") {
    skyTop = Rgb(0x3f8f7a);
    skyBottom = Rgb(0xbfe8c4);
    far = Rgb(0x4f9a63);
    near = Rgb(0x2f7a48);
    ground = Rgb(0x2a6a3c);
  } else if (name == "pond") {
    skyTop = Rgb(0x5aa6e8);
    skyBottom = Rgb(0xd6f0ff);
    far = Rgb(0x7cc48a);
    near = Rgb(0x58ad6a);
    ground = Rgb(0x3f8f55);
  } else if (name == "snow") {
    skyTop = Rgb(0x7fa9d6);
    skyBottom = Rgb(0xe4eef8);
    far = Rgb(0xcfdcea);
    near = Rgb(0xeef4fa);
    ground = Rgb(0xd5e2ee);
  } else if (name == "autumn") {
    skyTop = Rgb(0x6aa7d8);
    skyBottom = Rgb(0xf6e2b8);
    far = Rgb(0xc98b3e);
    near = Rgb(0xb7742d);
    ground = Rgb(0x8f5a26);
  } else if (name == "candy") {
    skyTop = Rgb(0xf29fca);
    skyBottom = Rgb(0xfde7f1);
    far = Rgb(0xa8e3cf);
    near = Rgb(0xf7c6dc);
    ground = Rgb(0xe7a2c4);
  }
  // Sky with soft clouds.
  p.Fill([](float, float) { return -1.f; }, [&](float x, float y, float) {
    // The sky reaches its bottom colour at three quarters of the height, y = 720 of 960.
    Color c = Mix(skyTop, skyBottom, y / (H * 0.75f));
    float cloud = Noise(x / 90.f, y / 40.f) * 0.6f + Noise(x / 40.f, y / 20.f) * 0.4f;
    // Limits clouds to a strip of sky: the band is 1 at y = 172.8 and falls to 0 at 134.4 pixels
    // above or below, so clouds appear only between about y = 38 and y = 307.
    float band = 1 - std::fabs(y - H * 0.18f) / (H * 0.14f);
    c = Mix(c, Color::White(), Smoothstep(0.55f, 0.8f, cloud) * Clamp01(band) * 0.75f);
    return c;
  });
  // Sun glow.
  p.Fill([&](float x, float y) { return Circle(x, y, W * 0.8f, H * 0.1f, 160); }, [&](float x, float y, float) {
    // The squared falloff keeps the glow tight: alpha is 0.8 in the centre, 0.2 at half the radius
    // and 0 at the rim, so the circle shows no edge.
    float r = std::hypot(x - W * 0.8f, y - H * 0.1f) / 160.f;
    return Color{1, 0.97f, 0.8f, (1 - r) * (1 - r) * 0.8f};
  }, Around(W * 0.8f, H * 0.1f, 160, 160));
  // Far hills, then near hills.
  p.Fill([&](float x, float y) { return (H * 0.52f + 40 * std::sin(x / 90.f) + 25 * Noise(x / 60.f, 1)) - y; },
         [&](float x, float y, float) { return Mix(Tint(far, 0.15f), far, (y - H * 0.45f) / (H * 0.3f) + Noise(x / 30, y / 30) * 0.1f); });
  // These are painted between the two ranges of hills, so the near hills below cover whatever
  // reaches under their crest.
  if (name == "forest" || name == "snow") {
    // Rows of pine trees on the hills, with snow on their tops in the snow.
    const bool snowy = name == "snow";
    for (int row = 0; row < 2; ++row) {
      const float base = H * (0.56f + 0.07f * static_cast<float>(row));
      const Color tree = row == 0 ? Shade(far, 0.85f) : Shade(near, 0.8f);
      // Starting at -1 fills the left edge: in the shifted second row that tree is centred near x
      // = -26, and its half-width of 34 still reaches into the picture.
      for (int i = -1; i < 12; ++i) {
        const float cx = static_cast<float>(i) * 52 + 26 * static_cast<float>(row) + 10 * Hash(static_cast<float>(i), 3);
        const float th = 110 + 50 * Hash(static_cast<float>(i), static_cast<float>(row));
        std::array<Vec2, 3> tri{Vec2{cx - 34, base}, Vec2{cx, base - th}, Vec2{cx + 34, base}};
        p.Fill([=](float x, float y) { return Polygon(x, y, tri); },
               [=](float x, float y, float) {
                 const Color c = x < cx ? Tint(tree, 0.12f) : tree;
                 // The snow covers the top 38% of the tree, with a wavy lower edge from the sine.
                 // For a tree 110 high the line lies about 68 above the base, which leaves some 42
                 // pixels of snow.
                 return snowy && y < base - th * 0.62f + 5 * std::sin(x * 0.3f) ? Mix(c, Color::White(), 0.9f) : c;
               },
               Around(cx, base - th * 0.5f, 34, th * 0.5f));
      }
    }
  }
  if (name == "autumn") {
    // Round trees in the colours of autumn along the hills.
    const uint32_t leaves[] = {0xe8552a, 0xf2a93b, 0xc9412a, 0xf6c945};
    for (int i = -1; i < 11; ++i) {
      const float cx = static_cast<float>(i) * 56 + 20 * Hash(static_cast<float>(i), 51), base = H * 0.6f + 14 * Hash(static_cast<float>(i), 52);
      const float r = 26 + 10 * Hash(static_cast<float>(i), 53);
      // The trunk ends at base - r while the crown, painted next, reaches down to base - r / 2, so
      // the crown hides the top of the trunk and no gap shows.
      p.Fill([=](float x, float y) { return Segment(x, y, cx, base, cx, base - r, 4); }, Rgb(0x6b4423), Around(cx, base - r / 2, 5, r / 2 + 5));
      // i starts at -1, so 1 is added before the remainder to keep the index from going negative.
      const Color c = Rgb(leaves[static_cast<size_t>((i + 1) % 4)]);
      p.Fill([=](float x, float y) { return Circle(x, y, cx, base - r * 1.5f, r); },
             [=](float x, float y, float) { return Mix(Tint(c, 0.15f), Shade(c, 0.85f), Clamp01((x - cx + r * 0.3f) / (r * 1.4f)) + Noise(x / 8, y / 8) * 0.2f); },
             Around(cx, base - r * 1.5f, r, r));
    }
  } else if (name == "candy") {
    // Gumdrops on the hills.
    const uint32_t drops[] = {0xff6fa8, 0x7fd6c2, 0xffd166, 0xb58cf0};
    for (int i = 0; i < 9; ++i) {
      const float cx = static_cast<float>(i) * 66 + 18 * Hash(static_cast<float>(i), 61), base = H * 0.6f + 10 * Hash(static_cast<float>(i), 62);
      const float r = 22 + 10 * Hash(static_cast<float>(i), 63);
      const Color c = Rgb(drops[static_cast<size_t>(i % 4)]);
      // The larger of two distances is the overlap of both shapes: the circle and everything above
      // `base`. That leaves a dome with a flat bottom.
      p.Fill([=](float x, float y) { return std::max(Circle(x, y, cx, base, r), y - base); },
             [=](float x, float, float) { return Mix(Tint(c, 0.35f), c, Clamp01((x - cx + r) / (r * 1.6f))); },
             Around(cx, base - r / 2, r, r));
    }
  }
  // Crest height minus y is negative everywhere below the crest, so this fills down to the bottom
  // edge and becomes the ground for the details that follow.
  p.Fill([&](float x, float y) { return (H * 0.64f + 30 * std::sin(x / 70.f + 2) + 20 * Noise(x / 50.f, 7)) - y; },
         [&](float x, float y, float) { return Mix(near, ground, (y - H * 0.6f) / (H * 0.4f) + Noise(x / 20, y / 20) * 0.08f); });
  if (name == "snow") {
    // A frozen lake with a sheen, and snowflakes in the air.
    p.Fill([&](float x, float y) { return std::hypot((x - W * 0.5f) / 1.6f, y - H * 0.9f) - 200; }, [&](float x, float y, float d) {
      // The lake is an ellipse centred at y = 864, 200 high and 320 wide to each side. It is
      // therefore wider than the picture, and its top lies at y = 664.
      Color c = Mix(Rgb(0xcfeaf7), Rgb(0x9ccbe6), (y - H * 0.78f) / (H * 0.25f));
      c = Mix(c, Color::White(), Smoothstep(0.55f, 0.9f, Noise(x / 40.f + y / 30.f, y / 90.f)) * 0.5f);
      // d is the value of the shape function, 0 at the shore and negative inside, so this whitens
      // a thin rim of ice. As x is divided by 1.6, the rim is 6 pixels deep at the top but 9.6 at
      // the sides.
      return Mix(c, Color::White(), Smoothstep(-6.f, 0.f, d) * 0.7f);
    });
    for (int i = 0; i < 60; ++i) {
      // Each property takes its own second argument to Hash. With the same one for x and y, all
      // the flakes would lie on one diagonal.
      const float cx = Hash(static_cast<float>(i), 71) * W, cy = Hash(static_cast<float>(i), 72) * H;
      const float r = 1.2f + 2 * Hash(static_cast<float>(i), 73);
      p.Fill([=](float x, float y) { return Circle(x, y, cx, cy, r); }, Color{1, 1, 1, 0.85f}, Around(cx, cy, r, r));
    }
  } else if (name == "autumn") {
    // Fallen leaves on the ground.
    for (int i = 0; i < 30; ++i) {
      const float cx = Hash(static_cast<float>(i), 81) * W, cy = H * 0.72f + Hash(static_cast<float>(i), 82) * H * 0.26f;
      const float r = 4 + 3 * Hash(static_cast<float>(i), 83);
      // The leaf is 1.02 r wide and 0.6 r high to each side of its centre, which fits the box of
      // 1.1 r by r. Widen the box too if the shape grows.
      p.Fill([=](float x, float y) { return std::hypot((x - cx) / 1.7f, y - cy) - r * 0.6f; },
             i % 3 == 0 ? Rgb(0xf2a93b) : i % 3 == 1 ? Rgb(0xe8552a) : Rgb(0xc9412a), Around(cx, cy, r * 1.1f, r));
    }
  } else if (name == "candy") {
    // Lollipops and sprinkles.
    for (int i = 0; i < 5; ++i) {
      const float cx = W * (0.1f + 0.2f * static_cast<float>(i)), cy = H * (0.8f + 0.06f * static_cast<float>(i % 2));
      p.Fill([=](float x, float y) { return Segment(x, y, cx, cy, cx, cy + 60, 3); }, Color::White(), Around(cx, cy + 30, 4, 34));
      p.Fill([=](float x, float y) { return Circle(x, y, cx, cy, 22); }, [=](float x, float y, float) {
        float a = std::atan2(y - cy, x - cx), r = std::hypot(x - cx, y - cy);
        // The angle is doubled, which gives two coloured and two white arms, and the radius term
        // twists them into a spiral. The factor on the angle must stay a whole number: atan2 jumps
        // by a full turn on the left side, and a fraction would show a seam there.
        return std::sin(a * 2 + r * 0.35f) > 0 ? Rgb(i % 2 ? 0xff6fa8 : 0x7fd6c2) : Color::White();
      }, Around(cx, cy, 22, 22));
    }
    for (int i = 0; i < 50; ++i) {
      const float cx = Hash(static_cast<float>(i), 91) * W, cy = H * 0.7f + Hash(static_cast<float>(i), 92) * H * 0.28f;
      // Half a turn is enough, because a sprinkle looks the same when turned by 180 degrees.
      const float ang = Hash(static_cast<float>(i), 93) * kPi;
      const float dx = 4 * std::cos(ang), dy = 4 * std::sin(ang);
      const uint32_t colours[] = {0xffffff, 0xffd166, 0x6fc3ff, 0xb58cf0};
      p.Fill([=](float x, float y) { return Segment(x, y, cx - dx, cy - dy, cx + dx, cy + dy, 1.4f); }, Rgb(colours[i % 4]), Around(cx, cy, 6, 6));
    }
  } else if (name == "pond") {
    // A pond across the bottom with ripples and lily pads.
    p.Fill([&](float x, float y) { return std::hypot((x - W * 0.5f) / 1.6f, y - H * 0.9f) - 210; }, [&](float x, float y, float d) {
      Color c = Mix(Rgb(0x6fc7ef), Rgb(0x2f86c8), (y - H * 0.78f) / (H * 0.25f));
      // Noise is stretched about four times more along x than along y, so the ripples come out as
      // flat, wide streaks.
      float ripple = Smoothstep(0.6f, 0.9f, Noise(x / 25.f, y / 6.f));
      c = Mix(c, Color::White(), ripple * 0.25f);
      return Mix(c, Rgb(0xd9f2ff), Smoothstep(-8.f, 0.f, d) * 0.6f);
    });
    for (int i = 0; i < 4; ++i) {
      const float cx = W * (0.22f + 0.19f * static_cast<float>(i)), cy = H * (0.86f + 0.04f * static_cast<float>(i % 2));
      p.Fill([=](float x, float y) {
        float d = std::hypot((x - cx) / 1.5f, y - cy) - 16;
        // The strip runs from the centre of the pad to 30 pixels right of it, past the pad's edge
        // at 24, so the cut opens at the rim. Taking the maximum with the negated notch removes it
        // from the pad.
        float notch = Segment(x, y, cx, cy, cx + 30, cy - 4, 3);
        return std::max(d, -notch);
      }, Rgb(0x5fbf4a), Around(cx, cy, 16 * 1.5f, 16));
    }
  } else {
    // Flowers or grass tufts in the grass.
    for (int i = 0; i < 40; ++i) {
      const float cx = Hash(static_cast<float>(i), 1) * W, cy = H * 0.72f + Hash(static_cast<float>(i), 2) * H * 0.26f;
      const float r = 3 + 3 * Hash(static_cast<float>(i), 4);
      // Forest and the names without their own details both get here. Forest uses one pale colour,
      // the others cycle through three by index.
      const Color petal = name == "forest" ? Rgb(0xe8f0a0) : (i % 3 == 0 ? Rgb(0xff8fb1) : i % 3 == 1 ? Rgb(0xfff07a) : Color::White());
      p.Fill([=](float x, float y) { return Circle(x, y, cx, cy, r); }, petal, Around(cx, cy, r, r));
      p.Fill([=](float x, float y) { return Circle(x, y, cx, cy, r * 0.4f); }, Rgb(0xffb400), Around(cx, cy, r, r));
    }
  }
  // A soft vignette so the field stands out.
  p.Fill([](float, float) { return -1.f; }, [&](float x, float y, float) {
    float dx = (x - W / 2) / (W / 2), dy = (y - H / 2) / (H / 2);
    // The sum of squares is 0 in the centre, 1 at the middle of an edge and 2 in a corner.
    // Darkening starts at 0.7, so alpha is about 0.1 at the edge middles and 0.45 in the corners,
    // and the middle stays untouched.
    return Color{0.05f, 0.1f, 0.2f, Clamp01((dx * dx + dy * dy - 0.7f) * 0.35f)};
  });
  return Sprite::FromTexture(p.texture(), 1);
}

}  // namespace

const Sprite& SceneArt::Background(const std::string& name) {
  // Unknown names are replaced before the key is built, so they all share the picture of the first
  // level background instead of each painting and storing one.
  const std::string key = IsLevelBackground(name) ? name : std::string(kLevelBackgrounds[0]);
  return Cached("bg:" + key, [&] {
    // Painting a background is most of the start-up: the picture is kept between runs. The
    // recipe number changes whenever PaintBackground paints differently.
    TexturePtr picture = PictureCache::LoadOrPaint("background " + key + " 540x960 recipe 1",
                                                   [&] { return PaintBackground(key).texture; });
    // Only the texture is stored, so the sprite is built here in the same way whether the picture
    // was loaded or painted. The density of 1 must match the one in PaintBackground.
    return Sprite::FromTexture(picture, 1);
  });
}

// All positions are fractions of the canvas side S, so the fox scales with the world density,
// except for the outlines, which are in pixels. The ears come first so that the head covers their
// lower ends.
const Sprite& SceneArt::Fox() {
  return Cached("fox", [] {
    const int s = static_cast<int>(1.8f * kWorld);
    Painter p(s, s);
    const float S = static_cast<float>(s), c = S / 2;
    const Color fur = Rgb(0xf2812b), dark = Rgb(0xa8461a), cream = Rgb(0xfff1dc);
    // Ears.
    for (int side = -1; side <= 1; side += 2) {
      const float fs = static_cast<float>(side);
      std::array<Vec2, 3> ear{Vec2{c + fs * S * 0.12f, S * 0.3f}, Vec2{c + fs * S * 0.38f, S * 0.06f}, Vec2{c + fs * S * 0.4f, S * 0.36f}};
      // Subtracting from a distance grows the shape and adding shrinks it: the dark ear is 4
      // pixels larger than the triangle and the fur 2 smaller, which leaves the outline.
      p.Fill([=](float x, float y) { return Polygon(x, y, ear) - 4; }, dark);
      p.Fill([=](float x, float y) { return Polygon(x, y, ear) + 2; }, fur);
      std::array<Vec2, 3> inner{Vec2{c + fs * S * 0.2f, S * 0.3f}, Vec2{c + fs * S * 0.35f, S * 0.13f}, Vec2{c + fs * S * 0.36f, S * 0.32f}};
      p.Fill([=](float x, float y) { return Polygon(x, y, inner); }, Rgb(0x5a2a12));
    }
    // Head.
    auto head = [=](float x, float y) {
      float round = std::hypot((x - c) / 1.12f, y - S * 0.52f) - S * 0.3f;
      std::array<Vec2, 3> chin{Vec2{c - S * 0.3f, S * 0.56f}, Vec2{c + S * 0.3f, S * 0.56f}, Vec2{c, S * 0.92f}};
      // The smaller of two distances joins the shapes. The chin triangle is grown by 4% of S so
      // that its point does not end sharply.
      return std::min(round, Polygon(x, y, chin) - S * 0.04f);
    };
    p.Fill([=](float x, float y) { return head(x, y) - 4; }, dark);
    p.Fill(head, [=](float, float y, float) { return Mix(Tint(fur, 0.2f), fur, y / S); });
    // Cheeks and muzzle.
    p.Fill([=](float x, float y) {
      // The cheeks are centred 0.14 S from the middle and are 0.156 S wide to each side, so they
      // meet and form one muzzle.
      float l = std::hypot((x - (c - S * 0.14f)) / 1.2f, y - S * 0.7f) - S * 0.13f;
      float r = std::hypot((x - (c + S * 0.14f)) / 1.2f, y - S * 0.7f) - S * 0.13f;
      return std::min(l, r);
    }, cream);
    // Eyes with shine.
    for (int side = -1; side <= 1; side += 2) {
      const float ex = c + static_cast<float>(side) * S * 0.13f, ey = S * 0.5f;
      p.Fill([=](float x, float y) { return std::hypot(x - ex, (y - ey) / 1.25f) - S * 0.045f; }, Rgb(0x2a1a14));
      // The shine is shifted up and left in both eyes, not mirrored, so the light seems to come
      // from one place.
      p.Fill([=](float x, float y) { return Circle(x, y, ex - S * 0.015f, ey - S * 0.025f, S * 0.016f); }, Color::White());
    }
    // Nose and smile.
    p.Fill([=](float x, float y) { return std::hypot((x - c) / 1.3f, y - S * 0.66f) - S * 0.035f; }, Rgb(0x2a1a14));
    p.Fill([=](float x, float y) {
      float ring = std::fabs(Circle(x, y, c, S * 0.7f, S * 0.06f)) - S * 0.008f;
      // Above this height a large positive value means far outside, which cuts the ring down to
      // its lower arc, the smile.
      return y < S * 0.71f ? 1e3f : ring;
    }, Rgb(0x5a2a12));
    // Blush.
    for (int side = -1; side <= 1; side += 2) {
      const float bx = c + static_cast<float>(side) * S * 0.23f;
      p.Fill([=](float x, float y) { return std::hypot((x - bx) / 1.4f, y - S * 0.62f) - S * 0.03f; }, Color{1, 0.45f, 0.45f, 0.5f});
    }
    return Sprite::FromTexture(p.texture(), kWorld);
  });
}

const Sprite& SceneArt::FoxArms() {
  return Cached("foxarms", [] {
    const int s = static_cast<int>(0.9f * kWorld);
    Painter p(s, s / 2);
    const float S = static_cast<float>(s);
    for (int side = -1; side <= 1; side += 2) {
      const float cx = S / 2 + static_cast<float>(side) * S * 0.3f;
      p.Fill([=](float x, float y) { return Circle(x, y, cx, S * 0.25f, S * 0.13f); }, Rgb(0xa8461a));
      // The light circle is smaller and slightly higher than the dark one, so the dark rim is
      // about 0.01 S at the top and 0.03 S at the bottom, like a shadow underneath.
      p.Fill([=](float x, float y) { return Circle(x, y, cx, S * 0.24f, S * 0.11f); }, Rgb(0xfff1dc));
    }
    return Sprite::FromTexture(p.texture(), kWorld);
  });
}

const Sprite& SceneArt::ShooterRing() {
  return Cached("ring", [] {
    const int s = static_cast<int>(1.4f * kWorld);
    Painter p(s, s);
    const float S = static_cast<float>(s), c = S / 2;
    // The shadow is moved down by 4 and its radius cut by 4, so it ends exactly at the bottom edge
    // of the canvas. It is a full disc and also slightly darkens the hole of the ring.
    p.Fill([=](float x, float y) { return Circle(x, y, c, c + 4, c - 4); }, Color{0, 0, 0, 0.25f});
    // The absolute value turns a circle into a band around its line: here from 0.66 c to 0.94 c.
    // The highlight below uses the same middle line with a narrower band.
    p.Fill([=](float x, float y) { return std::fabs(Circle(x, y, c, c, c * 0.8f)) - c * 0.14f; },
           [=](float, float y, float) { return Mix(Rgb(0xd9a35f), Rgb(0x8a5a2b), y / S); });
    p.Fill([=](float x, float y) { return std::fabs(Circle(x, y, c, c, c * 0.8f)) - c * 0.03f; }, Rgb(0xffd88a));
    return Sprite::FromTexture(p.texture(), kWorld);
  });
}

const Sprite& SceneArt::MarkedDot(ColorBubbleType type) {
  // The type's text is part of the key, so two types need different texts to get separate
  // pictures.
  return Cached("dot mark " + std::string(ToString(type)), [type] {
    const int s = static_cast<int>(0.3f * kWorld);
    Painter p(s, s);
    const float S = static_cast<float>(s);
    BubbleTemplates::PaintColourMark(p.canvas(), type, S / 2, S / 2, S * 1.15f, Color::White());
    return Sprite::FromTexture(p.texture(), kWorld);
  });
}

const Sprite& SceneArt::Dot() {
  return Cached("dot", [] {
    const int s = static_cast<int>(0.22f * kWorld);
    Painter p(s, s);
    const float S = static_cast<float>(s), c = S / 2;
    p.Fill([=](float x, float y) { return Circle(x, y, c, c, c - 1); }, [=](float x, float y, float) {
      float r = std::hypot(x - c, y - c) / c;
      return Mix(Color::White(), Color{1, 1, 1, 0.7f}, r);
    });
    return Sprite::FromTexture(p.texture(), kWorld);
  });
}

const Sprite& SceneArt::OrbGlass() {
  return Cached("orbglass", [] {
    const int s = static_cast<int>(96 * kUi);
    Painter p(s, s);
    const float S = static_cast<float>(s), c = S / 2;
    p.Fill([=](float x, float y) { return Circle(x, y, c, c + 3, c - 3); }, Color{0.1f, 0.05f, 0.2f, 0.4f});
    p.Fill([=](float x, float y) { return Circle(x, y, c, c, c - 4); }, Rgb(0xffd45c));
    // The dark inside has a radius of c - 14. OrbFill uses the same canvas size and c - 15, so the
    // filling stays one pixel clear of the gold rim; change the two together.
    p.Fill([=](float x, float y) { return Circle(x, y, c, c, c - 14); },
           [=](float, float y, float) { return Mix(Rgb(0x2a1e55), Rgb(0x4b3a8a), y / S); });
    return Sprite::FromTexture(p.texture(), kUi);
  });
}

const Sprite& SceneArt::OrbFill() {
  return Cached("orbfill", [] {
    const int s = static_cast<int>(96 * kUi);
    Painter p(s, s);
    const float S = static_cast<float>(s), c = S / 2;
    p.Fill([=](float x, float y) { return Circle(x, y, c, c, c - 15); }, [=](float x, float y, float) {
      Color col = Mix(Rgb(0xfff27a), Rgb(0xff7a1a), y / S);
      // A soft highlight up and left of the centre, fading out at 0.45 c from its middle.
      float spot = 1 - Smoothstep(0, c * 0.45f, std::hypot(x - c * 0.7f, y - c * 0.62f));
      return Mix(col, Color::White(), spot * 0.7f);
    });
    return Sprite::FromTexture(p.texture(), kUi);
  });
}

const Sprite& SceneArt::SwapIcon() {
  return Cached("swap", [] {
    const int s = static_cast<int>(56 * kUi);
    Painter p(s, s);
    const float S = static_cast<float>(s), c = S / 2;
    p.Fill([=](float x, float y) { return Circle(x, y, c, c, c - 2); }, Color{0.1f, 0.15f, 0.3f, 0.55f});
    for (int side = 0; side < 2; ++side) {
      const float sign = side == 0 ? 1.f : -1.f;
      p.Fill([=](float x, float y) {
        float ring = std::fabs(Circle(x, y, c, c, c * 0.5f)) - S * 0.05f;
        // Each half stops 5% of S short of the middle line, so the two arcs stay apart and read as
        // separate arrows.
        bool half = side == 0 ? y < c - S * 0.05f : y > c + S * 0.05f;
        return half ? ring : 1e3f;
      }, Color::White());
      // For side 0 the head sits at the right end of the upper arc and points down; for side 1 the
      // sign moves it to the left end of the lower arc, pointing up. Together they turn clockwise.
      std::array<Vec2, 3> head{Vec2{c + sign * c * 0.5f - S * 0.12f, c - sign * S * 0.02f},
                               Vec2{c + sign * c * 0.5f + S * 0.12f, c - sign * S * 0.02f},
                               Vec2{c + sign * c * 0.5f, c + sign * S * 0.14f}};
      p.Fill([=](float x, float y) { return Polygon(x, y, head); }, Color::White());
    }
    return Sprite::FromTexture(p.texture(), kUi);
  });
}

const Sprite& SceneArt::ShotsBadge() {
  return Cached("shots", [] {
    const float r = 22;
    Painter p(static_cast<int>(2 * r + 24), 60);
    const float w = static_cast<float>(p.w()), h = static_cast<float>(p.h());
    p.Fill([=](float x, float y) { return RoundBox(x, y, w / 2, h / 2, w / 2 - 1, h / 2 - 1, r); },
           [=](float, float y, float d) {
             // The body darkens downwards, and the last 4 pixels before the edge blend into gold.
             return Mix(Mix(Rgb(0x5a3fa8), Rgb(0x35236e), y / h), Rgb(0xffd45c), Smoothstep(-4.f, 0.f, d));
           });
    Sprite sp = Sprite::FromTexture(p.texture(), kUi);
    // The borders are r + 2 = 24 pixels, so they take in the whole rounded corner. The canvas of
    // 68 by 60 leaves a middle of 20 by 12 between them.
    sp.borderLeft = sp.borderRight = sp.borderTop = sp.borderBottom = r + 2;
    return sp;
  });
}

const Sprite& SceneArt::TopBar() {
  return Cached("top_bar", [] {
    const int w = 64, h = 120;
    Painter p(w, h);
    const float H = static_cast<float>(h);
    // Rows from the top: the body darkens downwards, then a gold rim and a thin shadow line.
    p.Fill([](float, float) { return -1.f; },
           [=](float, float y, float) {
             // The tests run from the bottom up and their order matters: rows below y = 115 are
             // the dark line, those from 109 to 115 the gold rim, and the rest the body. With the
             // gold test first, the dark line would never show.
             if (y > H - 5) return Rgb(0x1a1030);
             if (y > H - 11) return Mix(Rgb(0xffd45c), Rgb(0xc98a1e), (y - (H - 11)) / 6);
             return Mix(Rgb(0x3a4f9a), Rgb(0x22306a), y / (H - 11));
           });
    Sprite sp = Sprite::FromTexture(p.texture(), kUi);
    sp.borderLeft = sp.borderRight = 8;
    sp.borderTop = 8;
    // Takes in the 11 pixels of rim and shadow line with one to spare, so both stay out of the
    // middle part.
    sp.borderBottom = 12;
    return sp;
  });
}

const char* SceneArt::PraiseWord(int step) {
  static const char* kWords[] = {"Good!", "Great!", "Excellent!", "Amazing!", "Unbelievable!"};
  // A step outside 0 to 4 gives an empty word, not a null pointer. A new word also needs a new
  // limit here, and a colour and a new clamp limit in Praise.
  return step >= 0 && step < 5 ? kWords[step] : "";
}

const Sprite& SceneArt::Praise(int step) {
  return Cached("praise" + std::to_string(step), [step] {
    static const uint32_t kColours[] = {0x7be04a, 0x4ac0ff, 0xffc93c, 0xff6fae, 0xb07cff};
    const Color fill = Rgb(kColours[std::clamp(step, 0, 4)]);
    const float size = 64 * kUi;
    TextStyle style;
    style.fontSize = size;
    style.bold = true;
    style.alignment = TextAnchor::MiddleCenter;
    style.wrap = false;
    style.color = fill;
    const float boxW = 500 * kUi, boxH = 110 * kUi;
    auto tex = std::make_shared<Texture>(static_cast<int>(boxW), static_cast<int>(boxH));
    // Without a bold font the words are left out and the texture is returned as it was created.
    if (Fonts::Bold()) {
      TextLayout layout = LayoutText(PraiseWord(step), style, boxW, boxH);
      // A thick dark outline, then the word, then a light upper half for gloss.
      DrawTextLayout(*tex, layout, 0, 0, tex->Bounds(), static_cast<int>(7 * kUi), Rgb(0x3a1550));
      // The passes go from widest to narrowest. This one spreads 3 units against 7 for the dark
      // one, so a dark edge stays visible around it, and the last pass puts the step's colour on
      // top.
      DrawTextLayout(*tex, layout, 0, 0, tex->Bounds(), static_cast<int>(3 * kUi), Color::White());
      DrawTextLayout(*tex, layout, 0, 0, tex->Bounds());
    }
    return Sprite::FromTexture(tex, kUi);
  });
}

const Sprite& SceneArt::Banner() { return UiArt::Ribbon(); }

// Runs at most one job per update, so a long list does not hold up a single frame. With three
// jobs, the first update only waits, the next three run one each, and the last of those also
// empties the list and switches the component off.
void ArtAfterFirstFrame::Update() {
  // The first frame's update runs before it is drawn: wait for the next one.
  if (!firstFrameSeen_) {
    firstFrameSeen_ = true;
    return;
  }
  if (next_ < jobs.size()) {
    // The job is moved out and the index advanced before the call, so a job that adds to `jobs`
    // cannot disturb the one running. An empty entry is skipped but still uses up its update.
    auto job = std::move(jobs[next_++]);
    if (job) job();
  }
  // The list and the index are reset together, otherwise jobs added later would be passed over.
  // They also need the component enabled again, and then start on its first update, because
  // firstFrameSeen_ stays set.
  if (next_ >= jobs.size()) {
    jobs.clear();
    next_ = 0;
    SetEnabled(false);
  }
}

}  // namespace bg
