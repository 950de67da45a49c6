/*
 * Paints the prize wheel, its pointer, hub and stand, and the chest into textures at run time, and
 * keeps each finished sprite for the rest of the program. Each public method hands Cached a key
 * and a painting lambda, which runs on the first request; later calls return a reference to the
 * same sprite. A picture is a stack of Painter fills, each pairing a shape function, negative
 * inside its outline, with a flat or per-pixel colour. Later fills cover earlier ones, so they run
 * from back to front. Coordinates are texture pixels with y growing downwards.
 */
#include "ui/wheel_chest_art.h"

#include <array>
#include <cmath>
#include <map>

#include "ui/painter.h"

namespace bg {

namespace {

using namespace paint;

constexpr float kPpu = 2;
constexpr float kWheelPpu = 1;

// Wraps a texture painted at kPpu, so 128 x 168 pixels show as 64 x 84 units. The wheel has its
// own density and must not go through here.
Sprite Make(TexturePtr t) { return Sprite::FromTexture(std::move(t), kPpu); }

// Calls make only when nothing is stored under the key. The map is a static of a template and each
// lambda has its own type, so each calling method gets a separate map; keys need to differ only
// between sprites made by the same lambda, as Chest's 5 and 6 do. std::map never moves its nodes,
// so a reference handed out stays valid when another sprite is added.
template <typename F>
const Sprite& Cached(int key, F&& make) {
  static std::map<int, Sprite> sprites;
  auto it = sprites.find(key);
  if (it == sprites.end()) it = sprites.emplace(key, make()).first;
  return it->second;
}

// Indexed by segment, clockwise from the top: entry 0 is at 90 degrees, entry 1 at 45, entry 2 at
// the right. The wheel's face code has 45 degrees and 8 segments as literals, so a table of
// another length needs those changed too.
constexpr std::array<uint32_t, 8> kWedgeColours = {0xff5a5f, 0xffc83d, 0x4cc9f0, 0x8ac926,
                                                   0xff8c42, 0xb388eb, 0x3ddc97, 0xf15bb5};

}  // namespace

const Sprite& WheelChestArt::Wheel() {
  return Cached(1, [] {
    // One pixel per unit: the wheel turns every frame of a spin, and a turned picture is drawn
    // pixel by pixel from its texture, so a small texture keeps those frames cheap.
    const int px = static_cast<int>(kWheelSize * kWheelPpu);
    Painter p(px, px);
    const float u = kWheelPpu / kPpu;  // the sizes below are in pixels of the UI's usual art
    // With px = 440 and u = 0.5 this gives c = 220, rim = 218 and face = 189.2. The shadow's
    // centre is 3 pixels lower and its radius 217, so it ends exactly at the texture's bottom
    // edge, 2 pixels below the rim.
    const float s = static_cast<float>(px), c = s / 2, rim = c - 4 * u, face = c * 0.86f;
    // Shadow, rim and the wedge face.
    p.Fill([=](float x, float y) { return Circle(x, y, c, c + 6 * u, rim - 2 * u); }, Color{0.25f, 0.1f, 0.02f, 0.35f});
    p.Fill([=](float x, float y) { return Circle(x, y, c, c, rim); },
           [=](float x, float y, float) { return Mix(Rgb(0xffe27a), Rgb(0xc47a12), (x + y) / (2 * s)); });
    p.Fill([=](float x, float y) { return Circle(x, y, c, c, face + 6 * u); }, Rgb(0x8a4b0c));
    p.Fill([=](float x, float y) { return Circle(x, y, c, c, face); },
           [=](float x, float y, float) {
             const float dx = x - c, dy = c - y;
             // Adding 720 below keeps fmod's input positive, since fmod keeps the sign of a
             // negative one. Straight up, 90 degrees, gives k = 22.5 and segment 0; the right, 0
             // degrees, gives k = 112.5 and segment 2, both with within = 0.5.
             const float deg = std::atan2(dy, dx) * 180 / kPi;
             // Segment i spans 90 - 45 i +- 22.5 degrees.
             float k = std::fmod(90.f - deg + 22.5f + 720.f, 360.f);
             const int i = static_cast<int>(k / 45) % 8;
             const float within = std::fmod(k, 45.f) / 45.f;  // 0..1 across the wedge
             const float r = std::hypot(dx, dy) / face;
             Color base = Rgb(kWedgeColours[static_cast<size_t>(i)]);
             base = Mix(Tint(base, 0.25f), Shade(base, 0.82f), r);  // lighter towards the hub
             // A thin white line between wedges.
             const float edge = std::min(within, 1 - within) * 45 * kPi / 180 * r * face;
             // Here edge is the arc length in pixels to the nearer wedge boundary, angle in
             // radians times distance from the centre, so the line keeps its width from hub to
             // rim. It is white up to 0.75 pixels from the boundary and gone by 1.75.
             return Mix(Color{1, 1, 1, 1}, base, Smoothstep(1.5f * u, 3.5f * u, edge));
           });
    // Lamps around the rim, every 22.5 degrees.
    for (int k = 0; k < 16; ++k) {
      // Lamp k stands 22.5 k degrees clockwise from the top, so even lamps mark wedge middles and
      // odd ones the boundaries between them.
      const float a = (90.f - 22.5f * static_cast<float>(k)) * kPi / 180;
      const float lx = c + std::cos(a) * (face + (rim - face) / 2 + 1), ly = c - std::sin(a) * (face + (rim - face) / 2 + 1);
      const float lr = (rim - face) * 0.32f;
      p.Fill([=](float x, float y) { return Circle(x, y, lx, ly, lr); },
             [=](float x, float y, float) {
               return Mix(Color{1, 1, 0.9f, 1}, k % 2 ? Rgb(0xffb703) : Rgb(0xfff3b0),
                          std::hypot(x - lx + lr * 0.3f, y - ly + lr * 0.3f) / lr);
             },
             Around(lx, ly, lr, lr));
    }
    // A soft shine across the upper left.
    p.Fill([=](float x, float y) { return Circle(x, y, c * 0.8f, c * 0.7f, face * 0.75f); },
           [=](float x, float y, float) {
             return Color{1, 1, 1, 0.12f * (1 - Clamp01(std::hypot(x - c * 0.8f, y - c * 0.7f) / (face * 0.75f)))};
           });
    // Make would show these 440 pixels as 220 units, half of kWheelSize.
    return Sprite::FromTexture(p.texture(), kWheelPpu);
  });
}

const Sprite& WheelChestArt::Pointer() {
  return Cached(2, [] {
    Painter p(static_cast<int>(64 * kPpu), static_cast<int>(84 * kPpu));
    const float w = static_cast<float>(p.w()), h = static_cast<float>(p.h());
    const std::array<Vec2, 3> tip = {Vec2{w * 0.2f, h * 0.4f}, Vec2{w * 0.8f, h * 0.4f}, Vec2{w / 2, h - 3}};
    const std::array<Vec2, 3> dark = {Vec2{w * 0.18f, h * 0.42f}, Vec2{w * 0.82f, h * 0.42f}, Vec2{w / 2, h}};
    p.Fill([=](float x, float y) { return Polygon(x, y, dark); }, Rgb(0x7a1010));
    p.Fill([=](float x, float y) { return Circle(x, y, w / 2, h * 0.33f, w * 0.34f); }, Rgb(0x7a1010));
    // The smaller of two distances joins the spike and the round head into one shape under a
    // single gradient. The head's radius of 0.3 w against the dark 0.34 w leaves a border of about
    // 5 pixels.
    p.Fill([=](float x, float y) { return std::min(Polygon(x, y, tip), Circle(x, y, w / 2, h * 0.33f, w * 0.3f)); },
           [=](float x, float y, float) { return Mix(Rgb(0xff6b5e), Rgb(0xc81d25), (x + y) / (w + h)); });
    p.Fill([=](float x, float y) { return Circle(x, y, w / 2, h * 0.33f, w * 0.12f); }, Rgb(0xffe27a));
    p.Fill([=](float x, float y) { return Circle(x, y, w * 0.4f, h * 0.24f, w * 0.07f); }, Color{1, 1, 1, 0.6f});
    return Make(p.texture());
  });
}

const Sprite& WheelChestArt::Hub() {
  return Cached(3, [] {
    Painter p(static_cast<int>(96 * kPpu), static_cast<int>(96 * kPpu));
    const float s = static_cast<float>(p.w()), c = s / 2;
    p.Fill([=](float x, float y) { return Circle(x, y, c, c + 3, c - 4); }, Color{0.3f, 0.12f, 0, 0.4f});
    p.Fill([=](float x, float y) { return Circle(x, y, c, c, c - 5); },
           [=](float x, float y, float) { return Mix(Rgb(0xfff0a0), Rgb(0xd08a10), (x + y) / (2 * s)); });
    // The inner disc runs its gradient the other way, darker at the upper left, so it looks sunk
    // into the cap.
    p.Fill([=](float x, float y) { return Circle(x, y, c, c, c * 0.62f); },
           [=](float x, float y, float) { return Mix(Rgb(0xe59a12), Rgb(0xffd95a), (x + y) / (2 * s)); });
    auto star = StarPoints(c, c, c * 0.45f, c * 0.2f);
    p.Fill([=](float x, float y) { return Polygon(x, y, star); }, Rgb(0xfff7d0));
    return Make(p.texture());
  });
}

const Sprite& WheelChestArt::Stand() {
  return Cached(4, [] {
    Painter p(static_cast<int>(300 * kPpu), static_cast<int>(120 * kPpu));
    const float w = static_cast<float>(p.w()), h = static_cast<float>(p.h());
    const std::array<Vec2, 4> leg = {Vec2{w * 0.42f, 0}, Vec2{w * 0.58f, 0}, Vec2{w * 0.7f, h * 0.8f},
                                     Vec2{w * 0.3f, h * 0.8f}};
    p.Fill([=](float x, float y) { return Polygon(x, y, leg); },
           [=](float x, float, float) { return Mix(Rgb(0xb5652b), Rgb(0x7a3b14), std::fabs(x / w - 0.5f) * 4); });
    // The foot spans y 177.6 to 235.2 and is painted after the leg to hide the leg's lower edge at
    // 192. The gradient's 0.74 h and 0.24 h are this box's top and height, so they must follow any
    // change to it.
    p.Fill([=](float x, float y) { return RoundBox(x, y, w / 2, h * 0.86f, w * 0.46f, h * 0.12f, h * 0.1f); },
           [=](float, float y, float) { return Mix(Rgb(0xd27b3a), Rgb(0x7a3b14), (y - h * 0.74f) / (h * 0.24f)); });
    return Make(p.texture());
  });
}

const Sprite& WheelChestArt::Chest(bool open) {
  // Both chests come from one lambda and so share one map; with a single key, whichever was
  // painted first would be returned for both.
  return Cached(open ? 6 : 5, [open] {
    Painter p(static_cast<int>(220 * kPpu), static_cast<int>(200 * kPpu));
    const float w = static_cast<float>(p.w()), h = static_cast<float>(p.h());
    const Color wood = Rgb(0xb0612a), woodDark = Rgb(0x6e3412), gold = Rgb(0xffc93c), goldDark = Rgb(0xb07a10);
    const float bodyTop = h * 0.5f, bodyBottom = h * 0.95f, left = w * 0.08f, right = w * 0.92f;
    if (open) {
      // Light from inside, and the raised lid behind it.
      p.Fill([=](float x, float y) { return Circle(x, y, w / 2, bodyTop, w * 0.46f); },
             [=](float x, float y, float) {
               return Color{1, 0.93f, 0.5f, 0.75f * (1 - Clamp01(std::hypot(x - w / 2, y - bodyTop) / (w * 0.46f)))};
             });
      // The lid leans back: a trapezoid, wider at its hinge, with a gold edge.
      const std::array<Vec2, 4> lid = {Vec2{w * 0.16f, h * 0.06f}, Vec2{w * 0.84f, h * 0.06f}, Vec2{w * 0.94f, bodyTop - 6},
                                       Vec2{w * 0.06f, bodyTop - 6}};
      const std::array<Vec2, 4> inner = {Vec2{w * 0.2f, h * 0.1f}, Vec2{w * 0.8f, h * 0.1f}, Vec2{w * 0.88f, bodyTop - 12},
                                         Vec2{w * 0.12f, bodyTop - 12}};
      p.Fill([=](float x, float y) { return Polygon(x, y, lid); }, goldDark);
      p.Fill([=](float x, float y) { return Polygon(x, y, inner); },
             [=](float, float y, float) { return Mix(Shade(wood, 0.6f), Shade(wood, 0.9f), y / bodyTop); });
      p.Fill([=](float x, float y) { return RoundBox(x, y, w / 2, bodyTop - 4, w * 0.4f, 10, 6); }, Rgb(0x3a1a08));
    } else {
      // The rounded lid.
      const float lidTop = h * 0.2f;
      // The closed lid spans y 80 to 208, 8 pixels past bodyTop, and the box painted later covers
      // the overlap.
      p.Fill([=](float x, float y) {
        return RoundBox(x, y, w / 2, (lidTop + bodyTop) / 2 + 4, (right - left) / 2, (bodyTop - lidTop) / 2 + 4, 44);
      }, woodDark);
      p.Fill([=](float x, float y) {
        return RoundBox(x, y, w / 2, (lidTop + bodyTop) / 2 + 4, (right - left) / 2 - 6, (bodyTop - lidTop) / 2 - 2, 40);
      }, [=](float, float y, float) { return Mix(Tint(wood, 0.3f), wood, (y - lidTop) / (bodyTop - lidTop)); });
    }
    // The box, its gold bands and the lock.
    p.Fill([=](float x, float y) { return RoundBox(x, y, w / 2, (bodyTop + bodyBottom) / 2, (right - left) / 2,
                                                   (bodyBottom - bodyTop) / 2, 10); }, woodDark);
    p.Fill([=](float x, float y) { return RoundBox(x, y, w / 2, (bodyTop + bodyBottom) / 2, (right - left) / 2 - 6,
                                                   (bodyBottom - bodyTop) / 2 - 6, 8); },
           [=](float, float y, float) { return Mix(wood, Shade(wood, 0.75f), (y - bodyTop) / (bodyBottom - bodyTop)); });
    for (float bx : {w * 0.24f, w * 0.76f}) {
      p.Fill([=](float x, float y) {
        // On the closed chest the bands start at y = 82 and cross the lid; on the open one they
        // start at the box. The h * 0.2 repeats lidTop, which is out of scope here, so change both
        // together.
        const float top = open ? bodyTop : h * 0.2f + 2;
        return std::max(std::fabs(x - bx) - w * 0.04f, std::fabs(y - (top + bodyBottom) / 2) - (bodyBottom - top) / 2);
      }, [=](float x, float, float) { return Mix(gold, goldDark, std::fabs(x - bx) / (w * 0.04f)); });
    }
    // The lock spans y 182 to 246, so it straddles the seam at 200 where lid and box meet.
    p.Fill([=](float x, float y) { return RoundBox(x, y, w / 2, bodyTop + 14, w * 0.08f, h * 0.08f, 8); }, goldDark);
    p.Fill([=](float x, float y) { return RoundBox(x, y, w / 2, bodyTop + 14, w * 0.065f, h * 0.065f, 6); }, gold);
    p.Fill([=](float x, float y) { return Circle(x, y, w / 2, bodyTop + 12, w * 0.02f); }, Rgb(0x5a2a08));
    return Make(p.texture());
  });
}

}  // namespace bg
