/*
 * Draws into small in-memory textures and checks single pixels for blending, blits, radial fills,
 * masks and rectangles. A pixel is a premultiplied 32-bit value with red in the lowest byte and
 * alpha in the highest, which is how the one-letter helpers split it. Half-transparent results are
 * compared within one step to allow for rounding.
 */
#include <gtest/gtest.h>

#include "platform/render/raster.h"

namespace bg {
namespace {

uint32_t A(uint32_t p) { return p >> 24; }
uint32_t R(uint32_t p) { return p & 0xff; }
uint32_t G(uint32_t p) { return (p >> 8) & 0xff; }
uint32_t B(uint32_t p) { return (p >> 16) & 0xff; }

TEST(RasterTest, BlendOverPremultiplied) {
  const uint32_t blue = PackRgba(0, 0, 255, 255);
  EXPECT_EQ(BlendOver(PackRgba(255, 0, 0, 255), blue), PackRgba(255, 0, 0, 255));  // opaque wins
  EXPECT_EQ(BlendOver(0, blue), blue);                                             // clear keeps
  // Half red gives 255 * 0.5, about 128, and leaves 255 - 128 = 127 of the blue. The alphas add up
  // to 255 again.
  uint32_t half = BlendOver(PremultipliedPixel({1, 0, 0, 0.5f}), blue);
  EXPECT_NEAR(static_cast<int>(R(half)), 128, 1);
  EXPECT_NEAR(static_cast<int>(B(half)), 127, 1);
  EXPECT_EQ(A(half), 255u);
}

TEST(RasterTest, UnitBlitPlacesTintsAndClips) {
  Texture src(4, 4, PackRgba(255, 255, 255, 255));
  Texture dst(10, 10, PackRgba(0, 0, 0, 255));
  BlitOptions o;
  o.tint = {1, 0, 0, 1};
  o.clip = {0, 0, 5, 10};
  // The image lands on columns 3 to 6 and rows 2 to 5, and the clip ends before column 5, so only
  // columns 3 and 4 are painted.
  Blit(dst, src, src.Bounds(), Affine2D::Translate(3, 2), o);
  EXPECT_EQ(dst.At(3, 2), PackRgba(255, 0, 0, 255));
  EXPECT_EQ(dst.At(4, 5), PackRgba(255, 0, 0, 255));
  EXPECT_EQ(dst.At(5, 2), PackRgba(0, 0, 0, 255)) << "outside the clip";
  EXPECT_EQ(dst.At(2, 2), PackRgba(0, 0, 0, 255));
  EXPECT_EQ(dst.At(3, 6), PackRgba(0, 0, 0, 255));
}

TEST(RasterTest, ScaledAndRotatedBlitsCoverTheMappedArea) {
  Texture src(4, 4, PackRgba(255, 255, 255, 255));
  Texture dst(20, 20, 0);
  // Four pixels doubled and moved by 2 span 2 to 10, so pixel 9 is the last one touched and 12 is
  // clear.
  Blit(dst, src, src.Bounds(), Affine2D::Translate(2, 2) * Affine2D::Scale(2, 2));
  EXPECT_EQ(A(dst.At(5, 5)), 255u);
  EXPECT_GT(A(dst.At(9, 9)), 0u) << "the edge is anti-aliased";
  EXPECT_LT(A(dst.At(9, 9)), 255u);
  EXPECT_EQ(dst.At(12, 12), 0u);
  Texture rot(20, 20, 0);
  // A quarter turn about the texture's centre placed at (10, 10).
  Blit(rot, src, src.Bounds(), Affine2D::Translate(10, 10) * Affine2D::Rotate(kPi / 2) * Affine2D::Translate(-2, -2));
  // The turned square still spans 8 to 12 on both axes, so (9, 9) is well inside.
  EXPECT_EQ(A(rot.At(9, 9)), 255u);
  EXPECT_EQ(rot.At(15, 15), 0u);
}

TEST(RasterTest, RadialFillDrawsOnlyTheFilledTurn) {
  Texture src(20, 20, PackRgba(255, 255, 255, 255));
  Texture dst(20, 20, 0);
  BlitOptions o;
  o.radial.enabled = true;
  o.radial.center = {10, 10};
  o.radial.amount = 0.5f;  // clockwise from the top: the right half
  Blit(dst, src, src.Bounds(), Affine2D{}, o);
  EXPECT_EQ(A(dst.At(15, 10)), 255u);
  EXPECT_EQ(A(dst.At(4, 10)), 0u);
}

TEST(RasterTest, MaskAndRectangleUseTheirColour) {
  Texture dst(4, 4, PackRgba(0, 0, 0, 255));
  const uint8_t mask[4] = {255, 0, 128, 255};
  // The 2 x 2 mask starts at (1, 1), so its 0 falls on (2, 1) and its 128 on (1, 2).
  DrawMask(dst, mask, 2, 2, 2, 1, 1, {0, 1, 0, 1});
  EXPECT_EQ(dst.At(1, 1), PackRgba(0, 255, 0, 255));
  EXPECT_EQ(dst.At(2, 1), PackRgba(0, 0, 0, 255));
  EXPECT_NEAR(static_cast<int>(G(dst.At(1, 2))), 128, 1);
  FillRect(dst, {0, 0, 2, 2}, {0, 0, 1, 0.5f});
  EXPECT_NEAR(static_cast<int>(B(dst.At(0, 0))), 128, 1);
}

}  // namespace
}  // namespace bg
