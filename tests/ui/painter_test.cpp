#include <gtest/gtest.h>

#include <cstring>

#include "ui/painter.h"

namespace bg {
namespace {

using namespace paint;

// A shape painted within its box gives exactly the picture painted over the whole texture,
// edge pixels included, wherever it sits between pixels.
TEST(PainterTest, AShapePaintedInItsBoxMatchesTheWholePicture) {
  struct Case { float cx, cy, rx, ry; };
  const Case cases[] = {{20, 20, 6, 6}, {20.5f, 19.3f, 3.2f, 3.2f}, {2, 37, 9, 9}, {30.7f, 12.2f, 13.5f, 8}};
  for (const Case& c : cases) {
    auto ellipse = [c](float x, float y) { return std::hypot((x - c.cx) * c.ry / c.rx, y - c.cy) - c.ry; };
    auto shade = [](float x, float y, float) { return Color{x / 40, y / 40, 0.5f, 0.9f}; };
    Painter whole(40, 40), boxed(40, 40);
    whole.Fill(ellipse, shade);
    boxed.Fill(ellipse, shade, Around(c.cx, c.cy, c.rx, c.ry));
    EXPECT_EQ(std::memcmp(whole.canvas().data(), boxed.canvas().data(), 40 * 40 * 4), 0)
        << "ellipse at (" << c.cx << ", " << c.cy << ")";
  }
}

}  // namespace
}  // namespace bg
