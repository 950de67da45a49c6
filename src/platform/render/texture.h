#pragma once
// RGBA pictures in memory. Pixels are premultiplied by their alpha and packed so that the bytes
// in memory read R, G, B, A: the framebuffer, the art drawn at start-up and glyphs all share it.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/math.h"

namespace bg {

struct IntRect {
  int x = 0, y = 0, width = 0, height = 0;  // x, y: the top-left pixel
  constexpr bool Empty() const { return width <= 0 || height <= 0; }
  constexpr bool operator==(const IntRect&) const = default;
  constexpr int Area() const { return Empty() ? 0 : width * height; }
  static IntRect Intersect(IntRect a, IntRect b);
  // The smallest rectangle holding both (an empty one adds nothing).
  static IntRect Union(IntRect a, IntRect b);
};

inline constexpr uint32_t PackRgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  return r | (g << 8) | (b << 16) | (a << 24);
}
// A straight (not premultiplied) colour to a premultiplied pixel.
uint32_t PremultipliedPixel(Color c);
// A premultiplied pixel back to a straight colour (for tests and tools).
Color UnpremultipliedColor(uint32_t pixel);

class Texture {
 public:
  Texture() = default;
  Texture(int width, int height, uint32_t fill = 0);

  int width() const { return width_; }
  int height() const { return height_; }
  uint32_t* data() { return pixels_.data(); }
  const uint32_t* data() const { return pixels_.data(); }
  uint32_t* Row(int y) { return pixels_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_); }
  const uint32_t* Row(int y) const {
    return pixels_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_);
  }
  uint32_t At(int x, int y) const { return Row(y)[x]; }
  void Set(int x, int y, uint32_t p) { Row(y)[x] = p; }
  void Fill(uint32_t pixel);
  void Resize(int width, int height, uint32_t fill = 0);
  IntRect Bounds() const { return {0, 0, width_, height_}; }

 private:
  int width_ = 0, height_ = 0;
  std::vector<uint32_t> pixels_;
};

using TexturePtr = std::shared_ptr<const Texture>;

// A picture to draw: part of a texture, the point it is placed by (pivot, 0..1 from the
// bottom left, like the world) and how many pixels make one world unit.
struct Sprite {
  TexturePtr texture;
  IntRect rect;                // pixels of the texture used
  Vec2 pivot{0.5f, 0.5f};      // (0, 0) bottom left, (1, 1) top right
  float pixelsPerUnit = 100;   // world size = rect size / pixelsPerUnit
  // Nine-slice borders in texture pixels (left, bottom, right, top) for stretched panels.
  float borderLeft = 0, borderBottom = 0, borderRight = 0, borderTop = 0;

  explicit operator bool() const { return texture != nullptr; }
  Vec2 size() const { return {static_cast<float>(rect.width), static_cast<float>(rect.height)}; }
  Vec2 worldSize() const { return size() / pixelsPerUnit; }
  bool HasBorder() const { return borderLeft > 0 || borderRight > 0 || borderTop > 0 || borderBottom > 0; }

  static Sprite FromTexture(TexturePtr texture, float pixelsPerUnit = 100, Vec2 pivot = {0.5f, 0.5f});
};

}  // namespace bg
