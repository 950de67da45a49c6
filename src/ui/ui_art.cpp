/*
 * Paints the interface's panels, buttons and icons in code and hands them out as shared sprites. A
 * sprite method passes Cached a key and a painting function; only the first request for a key runs
 * that function, which layers Fill calls on a Painter from back to front and wraps the texture
 * with Make or Sliced. Shapes are distance functions, negative inside and positive outside, so min
 * joins shapes, max with a negated one cuts, and the distance d given to a colour function locates
 * the rim. Coordinates are texture pixels with y growing downwards. Returned references point into
 * caches that are not emptied here, so callers may hold on to them.
 */
#include "ui/ui_art.h"
#include "ui/painter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <memory>

#include "level/bubble_templates.h"
#include "platform/render/art.h"
#include "platform/render/raster.h"
#include "platform/render/symbol_shapes.h"

namespace bg {

namespace {

using namespace paint;

// Sizes written as "units * kPpu" are display units turned into texture pixels. Sizes without it,
// such as the sliced panels' radii and rim widths, are already pixels.
constexpr float kPpu = UiArt::kPixelsPerUnit;

Sprite Make(TexturePtr t) { return Sprite::FromTexture(std::move(t), kPpu); }
// Gives the sprite the same border on all four sides, in texture pixels. Callers pass a little
// more than their corner radius, so the side borders take in the rounded corners and only the
// plain middle stretches.
Sprite Sliced(TexturePtr t, float border) {
  Sprite s = Make(std::move(t));
  s.borderLeft = s.borderRight = s.borderTop = s.borderBottom = border;
  return s;
}

// Layers a dark lip, a shaded face and a white gloss. The gloss box runs from 0.12h to 0.44h, and
// its opacity falls from 0.42 to 0 over exactly that span, so it ends without a visible edge.
Sprite GlossyButton(Color base, float radius) {
  const int r = static_cast<int>(radius);
  // The width is two corners plus 24 pixels of straight edge, and the height is at least 112.
  // Radius 30 gives 84 x 112; with the 34 pixel border used below, a 16 x 44 middle is left to
  // stretch.
  Painter p(2 * r + 24, std::max(2 * r + 24, 112));
  const float w = static_cast<float>(p.w()), h = static_cast<float>(p.h());
  // Darker lip under the button, for depth.
  p.Fill([=](float x, float y) { return RoundBox(x, y, w / 2, h / 2 + 2, w / 2 - 2, h / 2 - 4, radius); },
         Shade(base, 0.55f));
  // The face has the lip's size but sits 4 pixels higher: it ends at h - 6 and the lip at h - 2,
  // so 4 pixels of lip show underneath.
  p.Fill([=](float x, float y) { return RoundBox(x, y, w / 2, h / 2 - 2, w / 2 - 2, h / 2 - 4, radius); },
         [=](float, float y, float d) {
           // Runs from 0 at the top to 1 at the bottom, taking the face from a lighter tint to a
           // slightly darker shade.
           float t = y / h;
           Color c = Mix(Tint(base, 0.35f), Shade(base, 0.85f), t);
           c = Mix(c, Shade(base, 0.6f), Smoothstep(-4.f, 0.f, d));  // a rim
           return c;
         });
  // The gloss on the upper half.
  p.Fill([=](float x, float y) { return RoundBox(x, y, w / 2, h * 0.28f, w / 2 - 9, h * 0.16f, radius * 0.6f); },
         [=](float, float y, float) { return Color{1, 1, 1, 0.42f * (1 - Clamp01((y - h * 0.12f) / (h * 0.32f)))}; });
  return Sliced(p.texture(), radius + 4);
}

// The one palette behind Button, Badge and RoundButton, so a change here recolours the three
// together. Sprites already cached keep the colour they were painted with.
Color StyleColor(ButtonStyle style) {
  switch (style) {
    case ButtonStyle::Green: return Rgb(0x4cbf3a);
    case ButtonStyle::Orange: return Rgb(0xf79a1e);
    case ButtonStyle::Blue: return Rgb(0x2f9be8);
    case ButtonStyle::Red: return Rgb(0xe8473a);
    case ButtonStyle::Purple: return Rgb(0x9b5de5);
    case ButtonStyle::Grey: return Rgb(0x9aa3ad);
  }
  // Reached only by a value that matches no case above. With no default label, a compiler can
  // still warn about a style left out of the switch.
  return Color::White();
}

// Returns the sprite stored under key, calling make() only when there is none yet. Whatever the
// picture depends on must therefore be part of the key, because a later call with the same key
// ignores its own make. Inside this template the name Make is the callable's type, not the
// function above.
template <class Make>
const Sprite& Cached(int key, Make&& make) {
  // A static in a template exists once per instantiation, and every lambda has its own type, so
  // each call site gets its own map. Map nodes do not move on insertion, which keeps references
  // returned earlier valid.
  static std::map<int, Sprite> cache;
  auto it = cache.find(key);
  if (it == cache.end()) it = cache.emplace(key, make()).first;
  return it->second;
}

// Single pictures count up from 1; the entries with explicit values from kButton on are bases to
// which a style, type or size is added. Leave a gap wide enough for the family when adding a base:
// kBubble uses two runs of kNumColorBubbleTypes, one plain and one marked.
enum Key : int {
  kPopupPanel = 1, kInset, kDarkPill, kRibbon, kBarBack, kBarFill, kCoin, kHeart, kStar, kStarOff,
  kTick, kCross, kPlus, kLock, kClose, kPause, kMusic, kSound, kSlash, kPlay, kRestart, kHome, kGear,
  kGlow, kSparkle, kFish, kLeaf,
  kButton = 100, kRound = 120, kBadge = 140, kBubble = 200, kBooster = 300, kCoinStack = 400,
};

// Makes a square canvas of the given size in units and passes draw its side in pixels, so that
// icons can place their shapes as fractions of s. The helper sets no colour itself: IconSlash
// paints in red through it.
Sprite WhiteIcon(int units, const std::function<void(Painter&, float)>& draw) {
  Painter p(static_cast<int>(units * kPpu), static_cast<int>(units * kPpu));
  draw(p, static_cast<float>(p.w()));
  return Make(p.texture());
}

}  // namespace

// The table is indexed by ToIndex(type), and Bubble uses the same colours for its balls.
Color UiArt::BubbleColor(ColorBubbleType type) {
  static constexpr uint32_t kColors[] = {0x3a3a48, 0x2f7fe0, 0x9a6234, 0x38b54a, 0xf5922a,
                                         0xf06eb4, 0x8e52d6, 0xe5383b, 0xeef0f2, 0xf7d33c};
  int i = ToIndex(type);
  // An index outside the colour range falls back to the first entry instead of reading past the
  // table. The check uses kNumColorBubbleTypes, not the table's length, so a new colour type needs
  // its own entry in the table.
  if (i < 0 || i >= kNumColorBubbleTypes) i = 0;
  return Rgb(kColors[i]);
}

// Three boxes lie on top of each other: a translucent shadow, a brown frame and a cream face. The
// canvas is 140 x 160 and the border 62, leaving a 16 x 36 middle to stretch.
const Sprite& UiArt::PopupPanel() {
  return Cached(kPopupPanel, [] {
    const float r = 56;
    Painter p(static_cast<int>(2 * r + 28), 160);
    const float w = static_cast<float>(p.w()), h = static_cast<float>(p.h());
    p.Fill([=](float x, float y) { return RoundBox(x, y, w / 2, h / 2 + 3, w / 2 - 2, h / 2 - 5, r); },
           Color{0.25f, 0.1f, 0.02f, 0.35f});
    p.Fill([=](float x, float y) { return RoundBox(x, y, w / 2, h / 2 - 2, w / 2 - 2, h / 2 - 4, r); },
           Rgb(0xb8692c));
    // The face is 8 pixels smaller than the frame on each side, and its radius is 8 smaller too
    // (48 inside 56). The corners stay concentric and the frame keeps an even width around them.
    p.Fill([=](float x, float y) { return RoundBox(x, y, w / 2, h / 2 - 2, w / 2 - 10, h / 2 - 12, r - 8); },
           [=](float, float y, float) { return Mix(Rgb(0xfff6df), Rgb(0xfbe1b0), y / h); });
    return Sliced(p.texture(), r + 6);
  });
}

const Sprite& UiArt::InsetPanel() {
  return Cached(kInset, [] {
    const float r = 24;
    Painter p(static_cast<int>(2 * r + 20), 80);
    const float w = static_cast<float>(p.w()), h = static_cast<float>(p.h());
    // The distance d is 0 at the edge and negative inside, so the darker tan appears only in the
    // outer 4 pixels and reaches 80% strength at the edge itself.
    p.Fill([=](float x, float y) { return RoundBox(x, y, w / 2, h / 2, w / 2 - 1, h / 2 - 1, r); },
           [=](float, float y, float d) {
             Color c = Mix(Rgb(0xf3d39c), Rgb(0xf7e2bb), y / h);
             return Mix(c, Rgb(0xd9a766), Smoothstep(-4.f, 0.f, d) * 0.8f);
           });
    return Sliced(p.texture(), r + 2);
  });
}

const Sprite& UiArt::DarkPill() {
  return Cached(kDarkPill, [] {
    const float r = 30;
    Painter p(static_cast<int>(2 * r + 20), static_cast<int>(2 * r + 20));
    const float w = static_cast<float>(p.w());
    // Both colours have alpha 0.55, so the pill is equally see-through at its rim and in its
    // middle; only the tone moves to white over the last 3 pixels.
    p.Fill([=](float x, float y) { return RoundBox(x, y, w / 2, w / 2, w / 2 - 1, w / 2 - 1, r); },
           [=](float, float, float d) {
             return Mix(Color{0.08f, 0.12f, 0.25f, 0.55f}, Color{1, 1, 1, 0.55f}, Smoothstep(-3.f, 0.f, d));
           });
    return Sliced(p.texture(), r + 2);
  });
}

// Built like GlossyButton, but with a flat gloss of constant opacity. The face ends at h - 7 and
// the dark box at h - 2, which leaves a 5 pixel lip below.
const Sprite& UiArt::Ribbon() {
  return Cached(kRibbon, [] {
    const float r = 30;
    Painter p(static_cast<int>(2 * r + 24), 96);
    const float w = static_cast<float>(p.w()), h = static_cast<float>(p.h());
    p.Fill([=](float x, float y) { return RoundBox(x, y, w / 2, h / 2 + 3, w / 2 - 2, h / 2 - 5, r); },
           Rgb(0x8f1f1a));
    p.Fill([=](float x, float y) { return RoundBox(x, y, w / 2, h / 2 - 2, w / 2 - 2, h / 2 - 5, r); },
           [=](float, float y, float d) {
             Color c = Mix(Rgb(0xff7a4d), Rgb(0xd93a2b), y / h);
             return Mix(c, Rgb(0xa82a20), Smoothstep(-3.f, 0.f, d));
           });
    p.Fill([=](float x, float y) { return RoundBox(x, y, w / 2, h * 0.26f, w / 2 - 10, h * 0.12f, r * 0.5f); },
           Color{1, 1, 1, 0.3f});
    return Sliced(p.texture(), r + 4);
  });
}

// The radius is fixed at 30, so the styles differ in colour alone and share one size and one
// border.
const Sprite& UiArt::Button(ButtonStyle style) {
  return Cached(kButton + static_cast<int>(style), [style] { return GlossyButton(StyleColor(style), 30); });
}

// A small 52 x 52 sliced plate with an 18 pixel border, which leaves a 16 x 16 middle. Its outer 3
// pixels blend to white, giving a light outline where Button has a dark one.
const Sprite& UiArt::Badge(ButtonStyle style) {
  return Cached(kBadge + static_cast<int>(style), [style] {
    const float r = 16;
    Painter p(static_cast<int>(2 * r + 20), 52);
    const float w = static_cast<float>(p.w()), h = static_cast<float>(p.h());
    Color base = StyleColor(style);
    p.Fill([=](float x, float y) { return RoundBox(x, y, w / 2, h / 2, w / 2 - 1, h / 2 - 1, r); },
           [=](float, float y, float d) {
             return Mix(Mix(Tint(base, 0.3f), Shade(base, 0.85f), y / h), Color::White(), Smoothstep(-3.f, 0.f, d));
           });
    return Sliced(p.texture(), r + 2);
  });
}

// The trough is mostly opaque (0.75) with a nearly solid white rim 3.5 pixels wide. It is sliced,
// so it can take any width, unlike BarFill.
const Sprite& UiArt::BarBack() {
  return Cached(kBarBack, [] {
    const float r = 18;
    Painter p(static_cast<int>(2 * r + 20), 52);
    const float w = static_cast<float>(p.w()), h = static_cast<float>(p.h());
    p.Fill([=](float x, float y) { return RoundBox(x, y, w / 2, h / 2, w / 2 - 1, h / 2 - 1, r); },
           [=](float, float y, float d) {
             Color c = Mix(Color{0.1f, 0.08f, 0.2f, 0.75f}, Color{0.2f, 0.16f, 0.32f, 0.75f}, y / h);
             return Mix(c, Color{1, 1, 1, 0.9f}, Smoothstep(-3.5f, 0.f, d));
           });
    return Sliced(p.texture(), r + 2);
  });
}

const Sprite& UiArt::BarFill() {
  return Cached(kBarFill, [] {
    // Drawn at its display size (a Filled image is not sliced): 300 x 16 units.
    Painter p(static_cast<int>(300 * kPpu), static_cast<int>(16 * kPpu));
    const float w = static_cast<float>(p.w()), h = static_cast<float>(p.h());
    // The corner radius equals the box's half height, which makes both ends full half circles.
    p.Fill([=](float x, float y) { return RoundBox(x, y, w / 2, h / 2, w / 2 - 1, h / 2 - 1, h / 2 - 1); },
           [=](float x, float y, float) {
             // Yellow turns to orange along the length. The next line adds a white sheen, 50% at
             // the top and gone at 0.45h, and the last darkens from 0.6h down to the bottom, so
             // the band between them keeps the plain colour.
             Color c = Mix(Rgb(0xffe44d), Rgb(0xff9d1a), x / w);
             c = Mix(c, Color::White(), (1 - Clamp01(y / (h * 0.45f))) * 0.5f);
             return Mix(c, Shade(c, 0.8f), Clamp01((y - h * 0.6f) / (h * 0.4f)));
           });
    return Make(p.texture());
  });
}

// A shadow, a white disc and a glossy ball in the style's colour. The ball's radius is 5 pixels
// less than the disc's around the same centre, so a 5 pixel white ring remains.
const Sprite& UiArt::RoundButton(ButtonStyle style) {
  return Cached(kRound + static_cast<int>(style), [style] {
    Painter p(static_cast<int>(56 * kPpu), static_cast<int>(56 * kPpu));
    const float s = static_cast<float>(p.w());
    Color base = StyleColor(style);
    p.Fill([=](float x, float y) { return Circle(x, y, s / 2, s / 2 + 3, s / 2 - 3); }, Shade(base, 0.5f));
    p.Fill([=](float x, float y) { return Circle(x, y, s / 2, s / 2 - 1, s / 2 - 4); }, Color::White());
    GlossyBall(p, s / 2, s / 2 - 1, s / 2 - 9, base);
    return Make(p.texture());
  });
}

const Sprite& UiArt::Coin() {
  return Cached(kCoin, [] {
    Painter p(static_cast<int>(48 * kPpu), static_cast<int>(48 * kPpu));
    const float s = static_cast<float>(p.w()), c = s / 2;
    p.Fill([=](float x, float y) { return Circle(x, y, c, c + 2, c - 3); }, Rgb(0xa8620a));
    // The gradient runs along the diagonal: (x + y) / (2s) is 0 in the top left corner and 1 in
    // the bottom right, as if lit from the top left.
    p.Fill([=](float x, float y) { return Circle(x, y, c, c - 1, c - 3); },
           [=](float x, float y, float) { return Mix(Rgb(0xffe066), Rgb(0xf2a516), (x + y) / (2 * s)); });
    // Cuts a ring out of a disc: a point counts as inside only where d lies between -0.06s and 0.
    // Since s is 2c, the ring covers radii from 0.56c to 0.68c, clear of the star, whose tips
    // reach 0.42c.
    p.Fill([=](float x, float y) {
      float d = Circle(x, y, c, c - 1, c * 0.68f);
      return std::max(d, -(d + s * 0.06f));
    }, Rgb(0xd98a0b));
    auto star = StarPoints(c, c, c * 0.42f, c * 0.19f);
    p.Fill([=](float x, float y) { return Polygon(x, y, star); }, Rgb(0xfff3b0));
    p.Fill([=](float x, float y) { return Circle(x, y, c * 0.62f, c * 0.58f, c * 0.18f); }, Color{1, 1, 1, 0.55f});
    return Make(p.texture());
  });
}

// Draws a centred pile of coins. Sizes 0 to 5 give 1, 3, 6, 5, 10 and 15 coins.
const Sprite& UiArt::CoinStack(int size) {
  // The clamp comes before the key is formed, so out-of-range sizes share the sprite of the
  // nearest valid one and kBottom is never indexed outside its six entries.
  size = std::clamp(size, 0, 5);
  return Cached(kCoinStack + size, [size] {
    const int units = 96;
    Painter p(static_cast<int>(units * kPpu), static_cast<int>(units * kPpu));
    const float s = static_cast<float>(p.w());
    // A pyramid of coins, wider for bigger packs.
    static constexpr int kBottom[] = {1, 2, 3, 3, 4, 5};
    const int bottom = kBottom[size];
    const int rows = size == 3 ? 2 : bottom;  // the fourth pack is a low, wide pile
    // The coin radius shrinks as the bottom row grows, so the row fits the canvas. With 5 coins
    // the canvas is 11.85 radii wide, while the row takes 4 * 2.1 + 2 = 10.4.
    const float cr = s / (2.25f * static_cast<float>(bottom) + 0.6f);
    for (int row = 0; row < rows; ++row) {
      const int inRow = bottom - row;
      for (int i = 0; i < inRow; ++i) {
        // Offsets are centred on the row: three coins sit at -1, 0 and 1 steps, two at -0.5 and
        // 0.5, so each row rests over the gaps of the one below. A step of 2.1 radii leaves a thin
        // gap between neighbours.
        const float cx = s / 2 + (static_cast<float>(i) - static_cast<float>(inRow - 1) / 2) * cr * 2.1f;
        // Rows rise by 1.55 radii, less than a coin's height, so they overlap. Painting from the
        // bottom up puts the higher coins in front. The 6 pixels at the foot leave room for the
        // edge painted 3 pixels lower.
        const float cy = s - cr - 6 - static_cast<float>(row) * cr * 1.55f;
        p.Fill([=](float x, float y) { return Circle(x, y, cx, cy + 3, cr); }, Rgb(0xa8620a));
        // The same diagonal gradient as in Coin, but measured from this coin's own centre, where
        // it is exactly half way. Each coin is thus lit alike wherever it lies in the pile.
        p.Fill([=](float x, float y) { return Circle(x, y, cx, cy, cr); },
               [=](float x, float y, float) { return Mix(Rgb(0xffe066), Rgb(0xf2a516), (x - cx + y - cy + 2 * cr) / (4 * cr)); });
        p.Fill([=](float x, float y) {
          float d = Circle(x, y, cx, cy, cr * 0.68f);
          return std::max(d, -(d + cr * 0.12f));
        }, Rgb(0xd98a0b));
        p.Fill([=](float x, float y) { return Circle(x, y, cx - cr * 0.35f, cy - cr * 0.38f, cr * 0.2f); }, Color{1, 1, 1, 0.6f});
      }
    }
    return Make(p.texture());
  });
}

const Sprite& UiArt::Heart() {
  return Cached(kHeart, [] {
    Painter p(static_cast<int>(48 * kPpu), static_cast<int>(48 * kPpu));
    const float s = static_cast<float>(p.w());
    // The heart is the union of two circles and a triangle pointing down. The grow argument pushes
    // the outline out by that many pixels, so the dark backing and the face come from one shape.
    auto heart = [s](float x, float y, float grow) {
      float a = Circle(x, y, s * 0.33f, s * 0.38f, s * 0.2f + grow);
      float b = Circle(x, y, s * 0.67f, s * 0.38f, s * 0.2f + grow);
      std::array<Vec2, 3> tri{Vec2{s * 0.15f - grow, s * 0.46f}, Vec2{s * 0.85f + grow, s * 0.46f},
                              Vec2{s * 0.5f, s * 0.88f + grow}};
      return std::min({a, b, Polygon(x, y, tri)});
    };
    // Sampling at y - 2 moves the shape two pixels down, and grow = 1 makes it a pixel larger. The
    // backing therefore shows mainly below the face.
    p.Fill([=](float x, float y) { return heart(x, y - 2, 1); }, Rgb(0x9c1230));
    p.Fill([=](float x, float y) { return heart(x, y, 0); },
           [=](float, float y, float) { return Mix(Rgb(0xff5c7a), Rgb(0xd41f45), y / s); });
    p.Fill([=](float x, float y) { return Circle(x, y, s * 0.32f, s * 0.32f, s * 0.08f); }, Color{1, 1, 1, 0.7f});
    return Make(p.texture());
  });
}

const Sprite& UiArt::Star() {
  return Cached(kStar, [] {
    Painter p(static_cast<int>(64 * kPpu), static_cast<int>(64 * kPpu));
    const float s = static_cast<float>(p.w()), c = s / 2;
    // Both outlines share a centre set slightly below the middle of the canvas. The inner one is 7
    // pixels shorter at the tips, which leaves the orange border.
    auto outer = StarPoints(c, c + s * 0.04f, c - 2, c * 0.45f);
    auto inner = StarPoints(c, c + s * 0.04f, c - 9, c * 0.4f);
    p.Fill([=](float x, float y) { return Polygon(x, y - 3, outer); }, Rgb(0xb35f00));
    p.Fill([=](float x, float y) { return Polygon(x, y, outer); }, Rgb(0xe08a00));
    p.Fill([=](float x, float y) { return Polygon(x, y, inner); },
           [=](float, float y, float) { return Mix(Rgb(0xfff27a), Rgb(0xffb300), y / s); });
    p.Fill([=](float x, float y) { return Circle(x, y, c * 0.78f, c * 0.72f, c * 0.13f); }, Color{1, 1, 1, 0.75f});
    return Make(p.texture());
  });
}

// Uses the same canvas size and outlines as Star, so a lit star placed on top covers it exactly;
// change the numbers in both. The two fills are translucent and overlap, which makes the middle
// denser than the border.
const Sprite& UiArt::StarOff() {
  return Cached(kStarOff, [] {
    Painter p(static_cast<int>(64 * kPpu), static_cast<int>(64 * kPpu));
    const float s = static_cast<float>(p.w()), c = s / 2;
    auto outer = StarPoints(c, c + s * 0.04f, c - 2, c * 0.45f);
    auto inner = StarPoints(c, c + s * 0.04f, c - 9, c * 0.4f);
    p.Fill([=](float x, float y) { return Polygon(x, y, outer); }, Color{0.35f, 0.25f, 0.2f, 0.55f});
    p.Fill([=](float x, float y) { return Polygon(x, y, inner); }, Color{0.2f, 0.13f, 0.1f, 0.45f});
    return Make(p.texture());
  });
}

const Sprite& UiArt::Tick() {
  return Cached(kTick, [] {
    Painter p(static_cast<int>(40 * kPpu), static_cast<int>(40 * kPpu));
    const float s = static_cast<float>(p.w());
    p.Fill([=](float x, float y) { return Circle(x, y, s / 2, s / 2, s / 2 - 2); }, Rgb(0x2f8f22));
    p.Fill([=](float x, float y) { return Circle(x, y, s / 2, s / 2 - 1, s / 2 - 5); },
           [=](float, float y, float) { return Mix(Rgb(0x8be05a), Rgb(0x43b52c), y / s); });
    p.Fill([=](float x, float y) {
      // The two strokes meet at (0.44s, 0.68s), the low corner of the tick, and min joins them
      // into one shape that is filled once.
      return std::min(Segment(x, y, s * 0.28f, s * 0.52f, s * 0.44f, s * 0.68f, s * 0.07f),
                      Segment(x, y, s * 0.44f, s * 0.68f, s * 0.74f, s * 0.32f, s * 0.07f));
    }, Color::White());
    return Make(p.texture());
  });
}

const Sprite& UiArt::Cross() {
  return Cached(kCross, [] {
    Painter p(static_cast<int>(40 * kPpu), static_cast<int>(40 * kPpu));
    const float s = static_cast<float>(p.w());
    p.Fill([=](float x, float y) { return Circle(x, y, s / 2, s / 2, s / 2 - 2); }, Rgb(0xa3201a));
    p.Fill([=](float x, float y) { return Circle(x, y, s / 2, s / 2 - 1, s / 2 - 5); },
           [=](float, float y, float) { return Mix(Rgb(0xff7a66), Rgb(0xe0392b), y / s); });
    p.Fill([=](float x, float y) {
      // The two diagonals cross at the middle of the canvas. Joining them with min before filling
      // avoids blending the crossing twice.
      return std::min(Segment(x, y, s * 0.33f, s * 0.33f, s * 0.67f, s * 0.67f, s * 0.07f),
                      Segment(x, y, s * 0.67f, s * 0.33f, s * 0.33f, s * 0.67f, s * 0.07f));
    }, Color::White());
    return Make(p.texture());
  });
}

const Sprite& UiArt::Plus() {
  return Cached(kPlus, [] {
    Painter p(static_cast<int>(32 * kPpu), static_cast<int>(32 * kPpu));
    const float s = static_cast<float>(p.w());
    p.Fill([=](float x, float y) { return Circle(x, y, s / 2, s / 2 + 1, s / 2 - 2); }, Rgb(0x2f8f22));
    p.Fill([=](float x, float y) { return Circle(x, y, s / 2, s / 2 - 1, s / 2 - 3); },
           [=](float, float y, float) { return Mix(Rgb(0x8be05a), Rgb(0x43b52c), y / s); });
    p.Fill([=](float x, float y) {
      return std::min(Segment(x, y, s * 0.3f, s / 2, s * 0.7f, s / 2, s * 0.08f),
                      Segment(x, y, s / 2, s * 0.3f, s / 2, s * 0.7f, s * 0.08f));
    }, Color::White());
    return Make(p.texture());
  });
}

const Sprite& UiArt::Lock() {
  return Cached(kLock, [] {
    Painter p(static_cast<int>(40 * kPpu), static_cast<int>(40 * kPpu));
    const float s = static_cast<float>(p.w());
    p.Fill([=](float x, float y) {
      // Taking the absolute distance to a circle and subtracting 0.06s turns the disc into a ring
      // reaching from 0.14s to 0.26s.
      float ring = std::fabs(Circle(x, y, s / 2, s * 0.4f, s * 0.2f)) - s * 0.06f;
      // A large positive distance means "far outside", so the ring is cut off below 0.45s and only
      // the arch remains. The body painted next starts at 0.42s and hides the cut.
      return y > s * 0.45f ? 1e3f : ring;
    }, Rgb(0x9aa3ad));
    p.Fill([=](float x, float y) { return RoundBox(x, y, s / 2, s * 0.64f, s * 0.3f, s * 0.22f, s * 0.06f); },
           [=](float, float y, float) { return Mix(Rgb(0xffd45c), Rgb(0xd99a1a), y / s); });
    p.Fill([=](float x, float y) { return Circle(x, y, s / 2, s * 0.62f, s * 0.06f); }, Rgb(0x7a4a00));
    return Make(p.texture());
  });
}

const Sprite& UiArt::IconClose() {
  return Cached(kClose, [] {
    return WhiteIcon(28, [](Painter& p, float s) {
      p.Fill([=](float x, float y) {
        return std::min(Segment(x, y, s * 0.25f, s * 0.25f, s * 0.75f, s * 0.75f, s * 0.1f),
                        Segment(x, y, s * 0.75f, s * 0.25f, s * 0.25f, s * 0.75f, s * 0.1f));
      }, Color::White());
    });
  });
}

const Sprite& UiArt::IconPause() {
  return Cached(kPause, [] {
    return WhiteIcon(28, [](Painter& p, float s) {
      p.Fill([=](float x, float y) {
        // The bars cover 0.25s to 0.43s and 0.57s to 0.75s, symmetric about the middle with a gap
        // of 0.14s.
        return std::min(RoundBox(x, y, s * 0.34f, s / 2, s * 0.09f, s * 0.3f, s * 0.04f),
                        RoundBox(x, y, s * 0.66f, s / 2, s * 0.09f, s * 0.3f, s * 0.04f));
      }, Color::White());
    });
  });
}

const Sprite& UiArt::IconMusic() {
  return Cached(kMusic, [] {
    return WhiteIcon(28, [](Painter& p, float s) {
      p.Fill([=](float x, float y) {
        // Each stem starts 0.1s to the right of its head's centre, just inside the head's radius
        // of 0.12s, so the two overlap without a seam. The beam uses the stems' upper end points;
        // move them together.
        float heads = std::min(Circle(x, y, s * 0.3f, s * 0.74f, s * 0.12f), Circle(x, y, s * 0.72f, s * 0.66f, s * 0.12f));
        float stems = std::min(Segment(x, y, s * 0.4f, s * 0.74f, s * 0.4f, s * 0.22f, s * 0.04f),
                               Segment(x, y, s * 0.82f, s * 0.66f, s * 0.82f, s * 0.14f, s * 0.04f));
        float beam = Segment(x, y, s * 0.4f, s * 0.22f, s * 0.82f, s * 0.14f, s * 0.06f);
        return std::min({heads, stems, beam});
      }, Color::White());
    });
  });
}

const Sprite& UiArt::IconSound() {
  return Cached(kSound, [] {
    return WhiteIcon(28, [](Painter& p, float s) {
      std::array<Vec2, 6> body{Vec2{s * 0.12f, s * 0.38f}, Vec2{s * 0.3f, s * 0.38f}, Vec2{s * 0.52f, s * 0.18f},
                               Vec2{s * 0.52f, s * 0.82f}, Vec2{s * 0.3f, s * 0.62f}, Vec2{s * 0.12f, s * 0.62f}};
      p.Fill([=](float x, float y) {
        // Two rings about the canvas centre, with radii 0.2s and 0.34s, stand for the sound waves.
        // Everything left of 0.62s is then pushed outside the shape, leaving arcs to the right of
        // the speaker.
        float wave1 = std::fabs(Circle(x, y, s * 0.5f, s * 0.5f, s * 0.2f)) - s * 0.035f;
        float wave2 = std::fabs(Circle(x, y, s * 0.5f, s * 0.5f, s * 0.34f)) - s * 0.035f;
        float waves = x < s * 0.62f ? 1e3f : std::min(wave1, wave2);
        return std::min(Polygon(x, y, body), waves);
      }, Color::White());
    });
  });
}

const Sprite& UiArt::IconSlash() {
  return Cached(kSlash, [] {
    return WhiteIcon(28, [](Painter& p, float s) {
      // The same line is painted twice, first dark and wide, then bright and narrower, so the dark
      // red remains as an outline against whatever lies beneath.
      p.Fill([=](float x, float y) { return Segment(x, y, s * 0.14f, s * 0.14f, s * 0.86f, s * 0.86f, s * 0.1f); },
             Rgb(0x8f1f1a));
      p.Fill([=](float x, float y) { return Segment(x, y, s * 0.14f, s * 0.14f, s * 0.86f, s * 0.86f, s * 0.06f); },
             Rgb(0xff5a4a));
    });
  });
}

const Sprite& UiArt::IconPlay() {
  return Cached(kPlay, [] {
    return WhiteIcon(28, [](Painter& p, float s) {
      std::array<Vec2, 3> tri{Vec2{s * 0.3f, s * 0.18f}, Vec2{s * 0.82f, s * 0.5f}, Vec2{s * 0.3f, s * 0.82f}};
      // Subtracting 0.03s from the distance moves the edge outwards by about that much, making the
      // triangle slightly larger than its corner points.
      p.Fill([=](float x, float y) { return Polygon(x, y, tri) - s * 0.03f; }, Color::White());
    });
  });
}

const Sprite& UiArt::IconRestart() {
  return Cached(kRestart, [] {
    return WhiteIcon(28, [](Painter& p, float s) {
      p.Fill([=](float x, float y) {
        float ring = std::fabs(Circle(x, y, s / 2, s / 2, s * 0.3f)) - s * 0.07f;
        // Opens the ring in its upper right part by marking that area as far outside. The
        // arrowhead goes into this gap, and its tip at y = 0.22s lies close to the ring's top at
        // 0.2s.
        if (x > s * 0.5f && y < s * 0.45f) ring = 1e3f;
        std::array<Vec2, 3> head{Vec2{s * 0.56f, s * 0.04f}, Vec2{s * 0.9f, s * 0.22f}, Vec2{s * 0.56f, s * 0.4f}};
        return std::min(ring, Polygon(x, y, head));
      }, Color::White());
    });
  });
}

const Sprite& UiArt::IconHome() {
  return Cached(kHome, [] {
    return WhiteIcon(28, [](Painter& p, float s) {
      std::array<Vec2, 3> roof{Vec2{s * 0.1f, s * 0.5f}, Vec2{s * 0.5f, s * 0.12f}, Vec2{s * 0.9f, s * 0.5f}};
      p.Fill([=](float x, float y) {
        float house = RoundBox(x, y, s / 2, s * 0.66f, s * 0.28f, s * 0.22f, s * 0.03f);
        float door = RoundBox(x, y, s / 2, s * 0.76f, s * 0.08f, s * 0.13f, s * 0.02f);
        // max with -door cuts the door out, so the background shows through it. The door reaches
        // down to 0.89s and the house only to 0.88s, so no strip of wall is left beneath the
        // opening.
        return std::max(std::min(Polygon(x, y, roof), house), -door);
      }, Color::White());
    });
  });
}

const Sprite& UiArt::IconGear() {
  return Cached(kGear, [] {
    return WhiteIcon(28, [](Painter& p, float s) {
      const float c = s / 2;
      p.Fill([=](float x, float y) {
               const float a = std::atan2(y - c, x - c);
               const float r = std::hypot(x - c, y - c);
               // The outer radius varies with the angle: cos(a * 8) gives eight teeth, and the
               // narrow Smoothstep flattens the wave into tips at 0.44s and gaps at 0.36s with
               // short flanks. Use a whole number of teeth, or the outline breaks where atan2
               // jumps from pi to -pi.
               const float teeth = s * 0.36f + s * 0.08f * Smoothstep(-0.2f, 0.2f, std::cos(a * 8));
               // The first term is the toothed rim and the second the hole; max keeps only points
               // beyond 0.14s from the centre and within the rim.
               return std::max(r - teeth, s * 0.14f - r);
             },
             Color::White());
    });
  });
}

const Sprite& UiArt::Glow() {
  return Cached(kGlow, [] {
    Painter p(static_cast<int>(128 * kPpu), static_cast<int>(128 * kPpu));
    const float s = static_cast<float>(p.w()), c = s / 2;
    // Opacity falls with the square of the distance from the centre and reaches 0 at the edge,
    // while eight rays vary it between 0.55 and 0.85 of that. Half way out it lies between 0.25 *
    // 0.55 = 0.14 and 0.25 * 0.85 = 0.21.
    p.Fill([=](float x, float y) { return Circle(x, y, c, c, c - 1); }, [=](float x, float y, float) {
      float r = std::hypot(x - c, y - c) / c;
      float rays = 0.5f + 0.5f * std::cos(std::atan2(y - c, x - c) * 8);
      return Color{1, 0.95f, 0.7f, (1 - r) * (1 - r) * (0.55f + 0.3f * rays)};
    });
    return Make(p.texture());
  });
}

const Sprite& UiArt::Sparkle() {
  return Cached(kSparkle, [] {
    Painter p(static_cast<int>(16 * kPpu), static_cast<int>(16 * kPpu));
    const float s = static_cast<float>(p.w()), c = s / 2;
    auto star = StarPoints(c, c, c - 1, c * 0.3f);
    p.Fill([=](float x, float y) { return Polygon(x, y, star); }, Color::White());
    return Make(p.texture());
  });
}

const Sprite& UiArt::Bubble(ColorBubbleType type) {
  // With the colour-blind setting the icon carries the same symbol as the bubble.
  const bool marked = BubbleTemplates::ColourMarksShown();
  // Marked sprites use a second run of keys right after the plain ones, so both versions can be
  // cached and switching the setting needs no clearing. A reference obtained before the switch
  // still shows the old version; call again to get the right one.
  return Cached(kBubble + ToIndex(type) + (marked ? kNumColorBubbleTypes : 0), [type, marked] {
    Painter p(static_cast<int>(56 * kPpu), static_cast<int>(56 * kPpu));
    const float s = static_cast<float>(p.w());
    GlossyBall(p, s / 2, s / 2, s / 2 - 2, BubbleColor(type));
    if (marked) BubbleTemplates::PaintColourMark(p.canvas(), type, s / 2, s / 2 + 1, s * 0.48f, BubbleTemplates::MarkInk(type));
    return Make(p.texture());
  });
}

// Has the same canvas and ball size as Bubble, so the two can stand side by side or replace each
// other without a jump in size.
const Sprite& UiArt::Fish() {
  return Cached(kFish, [] {
    Painter p(static_cast<int>(56 * kPpu), static_cast<int>(56 * kPpu));
    const float s = static_cast<float>(p.w());
    GlossyBall(p, s / 2, s / 2, s / 2 - 2, Rgb(0x7fd3f5));
    // The same fish as the fish bubble on the field.
    symbol::Fish(p.canvas(), 0, 0, s);
    return Make(p.texture());
  });
}

const Sprite& UiArt::Leaf() {
  return Cached(kLeaf, [] {
    Painter p(static_cast<int>(56 * kPpu), static_cast<int>(56 * kPpu));
    const float s = static_cast<float>(p.w());
    p.Fill([=](float x, float y) {
      // Two circle arcs make the leaf; rotate the frame by 45 degrees.
      float u = (x - s / 2 + y - s / 2) * 0.7071f, v = (x - s / 2 - (y - s / 2)) * 0.7071f;
      // The factor 0.7071 above is one over the square root of two, so the rotation keeps lengths
      // unchanged. The circles' centres lie 0.22s to either side with radius 0.36s, and max keeps
      // only their overlap, a lens 0.28s thick in the middle.
      float a = std::hypot(u, v - s * 0.22f) - s * 0.36f;
      float b = std::hypot(u, v + s * 0.22f) - s * 0.36f;
      return std::max(a, b);
    }, [=](float x, float y, float) { return Mix(Rgb(0x9be35a), Rgb(0x3c9a2e), (x + y) / (2 * s)); });
    p.Fill([=](float x, float y) { return Segment(x, y, s * 0.28f, s * 0.72f, s * 0.72f, s * 0.28f, s * 0.02f); },
           Color{0.2f, 0.45f, 0.15f, 0.8f});
    return Make(p.texture());
  });
}

// Paints one picture per booster type. The switch has no default, so a type without a case gets a
// sprite with nothing painted on it; add the case together with the new type.
const Sprite& UiArt::Booster(PurchasableBoosterBubbleType type) {
  return Cached(kBooster + ToIndex(type), [type] {
    Painter p(static_cast<int>(72 * kPpu), static_cast<int>(72 * kPpu));
    const float s = static_cast<float>(p.w()), c = s / 2;
    switch (type) {
      case PurchasableBoosterBubbleType::SuperAim: {
        GlossyBall(p, c, c, c - 4, Rgb(0x2f9be8));
        // The arms run from 0.3c to 1.7c and so stick out past the sight's ring, which has a
        // radius of 0.48c. The red dot is filled afterwards so that it covers the crossing.
        p.Fill([=](float x, float y) {
          float ring = std::fabs(Circle(x, y, c, c, c * 0.48f)) - s * 0.035f;
          float cross = std::min(Segment(x, y, c, c * 0.3f, c, c * 1.7f, s * 0.025f),
                                 Segment(x, y, c * 0.3f, c, c * 1.7f, c, s * 0.025f));
          return std::min(ring, cross);
        }, Color::White());
        p.Fill([=](float x, float y) { return Circle(x, y, c, c, s * 0.05f); }, Rgb(0xff4a3a));
        break;
      }
      case PurchasableBoosterBubbleType::RainbowBubble: {
        p.Fill([=](float x, float y) { return Circle(x, y, c, c, c - 4); }, [=](float x, float y, float) {
          // Maps the angle from -pi..pi to 0..1. Multiplied by 6, the whole part picks a band and
          // the fraction blends into the next: a = 0.25 gives f = 1.5, half way between orange and
          // yellow.
          float a = std::atan2(y - c, x - c) / (2 * kPi) + 0.5f;
          static const Color bands[] = {Rgb(0xe5383b), Rgb(0xf5922a), Rgb(0xf7d33c), Rgb(0x38b54a), Rgb(0x2f7fe0), Rgb(0x8e52d6)};
          float f = a * 6;
          // atan2 can return exactly pi, which makes f equal to 6; the remainder brings that back
          // to band 0. The same wrap on i + 1 blends the last band into the first, so the circle
          // closes without a seam.
          int i = static_cast<int>(f) % 6;
          return Mix(bands[i], bands[(i + 1) % 6], f - std::floor(f));
        });
        // One translucent pass adds both the highlight and the shaded rim over the colours. The
        // tone switches from white to black where the rim begins, at three quarters of c, and the
        // alpha takes the stronger of the two effects.
        p.Fill([=](float x, float y) { return Circle(x, y, c, c, c - 4); }, [=](float x, float y, float) {
          float nx = (x - c) / c, ny = (y - c) / c;
          float spot = 1 - Smoothstep(0.0f, 0.35f, std::hypot(nx + 0.35f, (ny + 0.42f) * 1.3f));
          float rim = Smoothstep(0.75f, 1.0f, std::hypot(nx, ny));
          return Color{rim > 0 ? 0.f : 1.f, rim > 0 ? 0.f : 1.f, rim > 0 ? 0.f : 1.f, std::max(spot * 0.8f, rim * 0.3f)};
        });
        break;
      }
      // The three bombs share body, fuse and spark, and differ in body colour and in the emblem
      // painted last.
      case PurchasableBoosterBubbleType::HorizontalBomb:
      case PurchasableBoosterBubbleType::CircleBomb:
      case PurchasableBoosterBubbleType::ColorBomb: {
        const Color body = type == PurchasableBoosterBubbleType::HorizontalBomb ? Rgb(0xd8452c)
                           : type == PurchasableBoosterBubbleType::CircleBomb   ? Rgb(0x3a3a48)
                                                                                : Rgb(0x8e52d6);
        // The body sits slightly below the middle and is smaller than the other boosters' balls,
        // which leaves the top right corner free for the fuse and spark. The emblems are centred
        // on the same height, 1.08c, so they must move with it.
        GlossyBall(p, c, c * 1.08f, c * 0.78f, body);
        // Fuse and spark.
        p.Fill([=](float x, float y) { return Segment(x, y, c * 1.3f, c * 0.5f, c * 1.55f, c * 0.25f, s * 0.03f); }, Rgb(0x6b4a2a));
        auto spark = StarPoints(c * 1.6f, c * 0.2f, s * 0.11f, s * 0.045f);
        p.Fill([=](float x, float y) { return Polygon(x, y, spark); }, Rgb(0xffd23c));
        if (type == PurchasableBoosterBubbleType::HorizontalBomb) {
          // Two triangles pointing outwards, joined by a bar that overlaps both of their bases,
          // form a double-headed arrow.
          p.Fill([=](float x, float y) {
            std::array<Vec2, 3> l{Vec2{c * 0.35f, c * 1.08f}, Vec2{c * 0.75f, c * 0.82f}, Vec2{c * 0.75f, c * 1.34f}};
            std::array<Vec2, 3> r{Vec2{c * 1.65f, c * 1.08f}, Vec2{c * 1.25f, c * 0.82f}, Vec2{c * 1.25f, c * 1.34f}};
            return std::min({Polygon(x, y, l), Polygon(x, y, r), Segment(x, y, c * 0.7f, c * 1.08f, c * 1.3f, c * 1.08f, s * 0.03f)});
          }, Color::White());
        } else if (type == PurchasableBoosterBubbleType::CircleBomb) {
          p.Fill([=](float x, float y) { return std::fabs(Circle(x, y, c, c * 1.08f, c * 0.42f)) - s * 0.03f; }, Color{1, 1, 1, 0.9f});
          p.Fill([=](float x, float y) { return Circle(x, y, c, c * 1.08f, c * 0.14f); }, Color{1, 1, 1, 0.9f});
        } else {
          static const Color dots[] = {Rgb(0xe5383b), Rgb(0xf7d33c), Rgb(0x38b54a), Rgb(0x2f7fe0)};
          for (int i = 0; i < 4; ++i) {
            // The dots sit at 45, 135, 225 and 315 degrees around the body's centre. As y grows
            // downwards, the first one (red) lands at the lower right and the others follow
            // clockwise: yellow, green, blue.
            float a = static_cast<float>(i) * kPi / 2 + kPi / 4;
            float dx = c + std::cos(a) * c * 0.36f, dy = c * 1.08f + std::sin(a) * c * 0.36f;
            p.Fill([=](float x, float y) { return Circle(x, y, dx, dy, c * 0.14f); }, dots[i]);
          }
        }
        break;
      }
    }
    return Make(p.texture());
  });
}

}  // namespace bg
