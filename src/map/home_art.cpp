/*
 * Paints the small pictures of the home scene in code, with no image files. Each method builds its
 * sprite on the first call, inside a function-local static, and returns a reference to that same
 * sprite from then on, so the painting cost is paid once. A picture is a stack of fills on one
 * Painter: each fill takes a shape function, negative inside the shape and zero at its edge, plus
 * a colour or colour function. Later fills cover earlier ones, so the order of the calls is the
 * order from back to front.
 */
#include "map/home_art.h"

#include <array>
#include <cmath>

#include "ui/painter.h"
#include "ui/ui_art.h"

namespace bg {

namespace {

using namespace paint;

// Used both to size the canvas and to make the sprite, so a sprite keeps its size in units if this
// changes. Bare pixel numbers in the drawings, such as rims and offsets, do not scale with it.
constexpr float kPpu = UiArt::kPixelsPerUnit;

Sprite Make(TexturePtr t) { return Sprite::FromTexture(std::move(t), kPpu); }

int Px(float units) { return static_cast<int>(units * kPpu); }

}  // namespace

const Sprite& HomeArt::TitleSign() {
  static const Sprite sprite = [] {
    Painter p(Px(460), Px(250));
    const float w = static_cast<float>(p.w()), h = static_cast<float>(p.h());
    const float top = h * 0.16f;
    // Two ropes of vine it hangs from.
    for (float x : {w * 0.22f, w * 0.78f}) {
      // The vine runs 12 pixels past the board's upper edge at top + 8, so the board, painted
      // later, hides its end.
      p.Fill([=](float px, float py) { return Segment(px, py, x, 0, x, top + 20, 7); }, Rgb(0x4d8a2a));
    }
    // The board: planks with a dark rim and a grain.
    const float cx = w / 2, cy = top + (h - top) / 2, hw = w / 2 - 10, hh = (h - top) / 2 - 8;
    // The dark copy sits 6 pixels lower and shows as the board's thickness. The board stops 8
    // pixels short of the canvas bottom, which leaves 2 below this copy.
    p.Fill([=](float x, float y) { return RoundBox(x, y, cx, cy + 6, hw, hh, 40); }, Rgb(0x5a3214));
    p.Fill([=](float x, float y) { return RoundBox(x, y, cx, cy, hw, hh, 40); }, [=](float x, float y, float d) {
      // Distance below the start of the current third. Values under 3 become a dark seam; the
      // first such band lies above the board's edge, so two seams show, between three planks.
      const float plank = std::fmod(y - top, (h - top) / 3);
      const float grain = 0.04f * std::sin(x * 0.05f + std::sin(y * 0.11f) * 2.5f);
      Color c = Mix(Rgb(0xc98a4b), Rgb(0x9c6030), (y - top) / (h - top) + grain);
      if (plank < 3) c = Shade(c, 0.7f);
      // Darkens towards the edge over the last 10 pixels: d = -10 keeps the wood colour, -5 is
      // halfway, 0 is all rim.
      return Mix(c, Rgb(0x6b3a17), Smoothstep(-10.f, 0.f, d));
    });
    // A lighter inset where the name sits.
    p.Fill([=](float x, float y) { return RoundBox(x, y, cx, cy, hw - 22, hh - 20, 28); },
           [=](float, float y, float) { return Color{1, 0.93f, 0.75f, 0.22f - 0.12f * (y - top) / (h - top)}; });
    // Leaves at the corners.
    auto leaf = [&](float lx, float ly, float angle, Color c) {
      const float ca = std::cos(angle), sa = std::sin(angle);
      p.Fill([=](float x, float y) {
               const float dx = x - lx, dy = y - ly;
               // Turns the point into the leaf's own axes, u along it and v across it.
               const float u = dx * ca + dy * sa, v = -dx * sa + dy * ca;
               // Dividing u by 1.9 stretches a circle of radius 16 to a half length of 30.4, which
               // the 34-pixel bounds passed below hold at any angle.
               return std::hypot(u / 1.9f, v) - 16;
             },
             [=](float x, float y, float) {
               const float dx = x - lx, dy = y - ly;
               const float v = -dx * sa + dy * ca;
               return std::fabs(v) < 1.5f ? Shade(c, 0.7f) : c;
             },
             Around(lx, ly, 34, 34));
    };
    const Color greens[] = {Rgb(0x5cb83a), Rgb(0x3f9a2c), Rgb(0x7ccf4a)};
    // Right-hand angles mirror the left ones. A leaf looks the same after a half turn, so 2.3
    // mirrors 0.8 (pi - 0.8 is about 2.34).
    leaf(w * 0.22f - 18, top + 14, -0.6f, greens[0]);
    leaf(w * 0.22f + 22, top + 6, 0.5f, greens[1]);
    leaf(w * 0.78f + 18, top + 14, 0.6f, greens[0]);
    leaf(w * 0.78f - 22, top + 6, -0.5f, greens[2]);
    leaf(28, h - 34, 2.3f, greens[1]);
    leaf(w - 28, h - 34, 0.8f, greens[2]);
    // Nails.
    for (float x : {w * 0.22f, w * 0.78f}) {
      p.Fill([=](float px, float py) { return Circle(px, py, x, top + 22, 6); }, Rgb(0x3b2410));
    }
    return Make(p.texture());
  }();
  return sprite;
}

const Sprite& HomeArt::PromoIcon() {
  static const Sprite sprite = [] {
    Painter p(Px(64), Px(64));
    const float s = static_cast<float>(p.w()), c = s / 2;
    p.Fill([=](float x, float y) { return RoundBox(x, y, c, c + 2, c - 2, c - 4, s * 0.22f); }, Rgb(0x6a2a8a));
    p.Fill([=](float x, float y) { return RoundBox(x, y, c, c - 2, c - 2, c - 4, s * 0.22f); },
           [=](float, float y, float) { return Mix(Rgb(0xc77dff), Rgb(0x7b2cbf), y / s); });
    // A cut gem.
    std::array<Vec2, 5> gem{Vec2{c - s * 0.26f, c - s * 0.08f}, Vec2{c - s * 0.12f, c - s * 0.24f},
                            Vec2{c + s * 0.12f, c - s * 0.24f}, Vec2{c + s * 0.26f, c - s * 0.08f},
                            Vec2{c, c + s * 0.28f}};
    p.Fill([=](float x, float y) { return Polygon(x, y, gem); }, [=](float x, float y, float) {
      const Color base = Rgb(0x3fd0ff);
      // Four facets, split at the centre line and at the gem's widest height: upper left lightest,
      // lower right darkest.
      return x < c ? (y < c - s * 0.08f ? Tint(base, 0.5f) : base) : (y < c - s * 0.08f ? base : Shade(base, 0.7f));
    });
    p.Fill([=](float x, float y) { return Circle(x, y, c - s * 0.1f, c - s * 0.14f, s * 0.035f); }, Color::White());
    return Make(p.texture());
  }();
  return sprite;
}

const Sprite& HomeArt::Shield() {
  static const Sprite sprite = [] {
    Painter p(Px(96), Px(96));
    const float s = static_cast<float>(p.w()), c = s / 2;
    auto shield = [=](float x, float y, float grow) {
      const float top = RoundBox(x, y, c, s * 0.36f, s * 0.34f + grow, s * 0.24f + grow, s * 0.1f);
      std::array<Vec2, 3> tip{Vec2{c - s * 0.34f - grow, s * 0.5f}, Vec2{c + s * 0.34f + grow, s * 0.5f},
                              Vec2{c, s * 0.94f + grow}};
      // The box reaches down to 0.6 s and the tip starts at 0.5 s, so their union has no gap.
      return std::min(top, Polygon(x, y, tip) - grow * 0.5f);
    };
    p.Fill([=](float x, float y) { return shield(x, y, 4); }, Rgb(0x1f6b2a));
    // The right half is shifted by 0.2 for a fold: halfway down, the mix is 0.4 on the left and
    // 0.6 on the right. It reaches exactly 1 at the bottom.
    p.Fill([=](float x, float y) { return shield(x, y, 0); },
           [=](float x, float y, float) { return Mix(Rgb(0x7be05a), Rgb(0x2f9a3a), (y / s) * 0.8f + (x > c ? 0.2f : 0)); });
    p.Fill([=](float x, float y) {
             return std::min(Segment(x, y, s * 0.32f, s * 0.5f, s * 0.45f, s * 0.63f, s * 0.05f),
                             Segment(x, y, s * 0.45f, s * 0.63f, s * 0.7f, s * 0.34f, s * 0.05f));
           },
           Color::White());
    return Make(p.texture());
  }();
  return sprite;
}

const Sprite& HomeArt::PriceTag() {
  static const Sprite sprite = [] {
    Painter p(Px(120), Px(56));
    const float w = static_cast<float>(p.w()), h = static_cast<float>(p.h());
    std::array<Vec2, 5> tag{Vec2{4, h / 2}, Vec2{h * 0.45f, 4}, Vec2{w - 4, 4}, Vec2{w - 4, h - 4},
                            Vec2{h * 0.45f, h - 4}};
    // Subtracting 2 grows the outline by 2 pixels and rounds its corners; the points lie 4 pixels
    // in to leave room.
    p.Fill([=](float x, float y) { return Polygon(x, y, tag) - 2; },
           [=](float, float y, float) { return Mix(Rgb(0xff5a4a), Rgb(0xc21f1f), y / h); });
    p.Fill([=](float x, float y) { return Circle(x, y, h * 0.5f, h / 2, h * 0.09f); }, Rgb(0xffe2c8));
    return Make(p.texture());
  }();
  return sprite;
}

const Sprite& HomeArt::Cloud() {
  static const Sprite sprite = [] {
    Painter p(Px(200), Px(90));
    const float w = static_cast<float>(p.w()), h = static_cast<float>(p.h());
    // The parts are joined into one shape because the colour is translucent: separate fills would
    // show denser patches where they overlap.
    p.Fill([=](float x, float y) {
             float d = RoundBox(x, y, w / 2, h * 0.7f, w * 0.42f, h * 0.18f, h * 0.18f);
             d = std::min(d, Circle(x, y, w * 0.35f, h * 0.52f, h * 0.3f));
             d = std::min(d, Circle(x, y, w * 0.58f, h * 0.4f, h * 0.36f));
             return std::min(d, Circle(x, y, w * 0.76f, h * 0.6f, h * 0.22f));
           },
           [=](float, float y, float) { return Color{1, 1, 1, 0.9f - 0.25f * (y / h)}; });
    return Make(p.texture());
  }();
  return sprite;
}

}  // namespace bg
