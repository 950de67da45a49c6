#pragma once
// The software rasteriser: draws textures (moved, scaled, rotated, tinted), coverage masks
// (glyphs) and rectangles into a premultiplied RGBA texture. It is what every backend shows:
// the desktop and web windows only put the finished picture on screen, and headless runs
// and tests read it directly.

#include <cstdint>

#include "platform/core/math.h"
#include "platform/render/texture.h"

namespace bg {

// dst = (a*x + c*y + tx, b*x + d*y + ty), in pixels with y down.
struct Affine2D {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  Affine2D Inverse() const;
  Affine2D operator*(const Affine2D& o) const;  // this after o
  static Affine2D Translate(float x, float y) { return {1, 0, 0, 1, x, y}; }
  static Affine2D Scale(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
  static Affine2D Rotate(float radians);
};

// Only part of a picture is drawn when an image is partly filled around a centre (a timer).
struct RadialFill {
  bool enabled = false;
  Vec2 center;             // destination pixels
  float amount = 1;        // 0..1 of the full turn
  float startRadians = kPi / 2;  // where the fill starts (up)
  bool clockwise = true;
};

// The pixels an affine map can put the box (x, y, w, h) on: the whole pixels around its
// corners and one more on each side for rounding.
IntRect MappedBounds(const Affine2D& m, float x, float y, float w, float h);

struct BlitOptions {
  Color tint = Color::White();
  IntRect clip{0, 0, 1 << 30, 1 << 30};  // destination pixels
  bool clampEdges = false;  // sample the source's edge instead of transparency (nine-slice parts)
  RadialFill radial;
};

// Draws srcRect of src, mapped by srcToDst (source pixels relative to srcRect's corner).
void Blit(Texture& dst, const Texture& src, IntRect srcRect, const Affine2D& srcToDst,
          const BlitOptions& options = {});
void FillRect(Texture& dst, IntRect rect, Color color, IntRect clip = {0, 0, 1 << 30, 1 << 30});
// An 8-bit coverage mask (a glyph) drawn in one colour with its top-left corner at (x, y).
void DrawMask(Texture& dst, const uint8_t* mask, int width, int height, int stride, int x, int y,
              Color color, IntRect clip = {0, 0, 1 << 30, 1 << 30});

// Source over destination for premultiplied pixels.
inline uint32_t BlendOver(uint32_t s, uint32_t d) {
  uint32_t ia = 255u - (s >> 24);
  uint32_t rb = (d & 0x00ff00ffu) * ia + 0x00800080u;
  rb = ((rb + ((rb >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
  uint32_t ag = ((d >> 8) & 0x00ff00ffu) * ia + 0x00800080u;
  ag = (ag + ((ag >> 8) & 0x00ff00ffu)) & 0xff00ff00u;
  return s + rb + ag;
}

}  // namespace bg
