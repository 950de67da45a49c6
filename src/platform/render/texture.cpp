/*
 * Holds the rectangle arithmetic, pixel conversions and storage beneath the drawing code. Colours
 * are straight floats outside and premultiplied bytes once stored. Rectangles are half-open, so
 * touching ones do not overlap.
 */
#include "platform/render/texture.h"

#include <algorithm>

namespace bg {

IntRect IntRect::Intersect(IntRect a, IntRect b) {
  int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  int x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
  if (x1 <= x0 || y1 <= y0) return {x0, y0, 0, 0};
  return {x0, y0, x1 - x0, y1 - y0};
}

IntRect IntRect::Union(IntRect a, IntRect b) {
  // Empty inputs are skipped, so a box grown from IntRect{} is not stretched to the origin.
  if (a.Empty()) return b.Empty() ? IntRect{} : b;
  if (b.Empty()) return a;
  int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  int x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
  return {x0, y0, x1 - x0, y1 - y0};
}

static uint32_t ToByte(float v) {
  // Clamping comes first because converting a negative float to unsigned is undefined; adding 0.5
  // rounds, so 0.5 gives 128.
  return static_cast<uint32_t>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f);
}

uint32_t PremultipliedPixel(Color c) {
  float a = std::clamp(c.a, 0.f, 1.f);
  return PackRgba(ToByte(c.r * a), ToByte(c.g * a), ToByte(c.b * a), ToByte(a));
}

Color UnpremultipliedColor(uint32_t p) {
  float a = static_cast<float>(p >> 24) / 255.f;
  // Zero alpha has no recoverable colour and would divide by zero.
  if (a <= 0) return Color::Clear();
  auto ch = [&](int shift) { return std::min(1.f, static_cast<float>((p >> shift) & 0xff) / 255.f / a); };
  return {ch(0), ch(8), ch(16), a};
}

Texture::Texture(int width, int height, uint32_t fill) { Resize(width, height, fill); }

void Texture::Fill(uint32_t pixel) { std::fill(pixels_.begin(), pixels_.end(), pixel); }

void Texture::Resize(int width, int height, uint32_t fill) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  // Old pixels are discarded, and pointers from Row or data become invalid.
  pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), fill);
}

Sprite Sprite::FromTexture(TexturePtr texture, float pixelsPerUnit, Vec2 pivot) {
  Sprite s;
  // Read the bounds before the move empties texture.
  s.rect = texture ? texture->Bounds() : IntRect{};
  s.texture = std::move(texture);
  s.pixelsPerUnit = pixelsPerUnit;
  s.pivot = pivot;
  return s;
}

}  // namespace bg
