#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "platform/render/raster.h"
#include "platform/render/scaled_pictures.h"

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

namespace bg {
namespace {

// A 40 x 40 picture with something to resample: a soft disc over a colour ramp.
TexturePtr Ramp(uint8_t blue) {
  auto t = std::make_shared<Texture>(40, 40);
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 40; ++x) {
      const auto a = static_cast<uint32_t>(std::max(0, 255 - 12 * std::abs(x - 20) - 3 * std::abs(y - 18)));
      t->Set(x, y, PackRgba(x * 6 * a / 255, y * 6 * a / 255, blue * a / 255, a));
    }
  }
  return t;
}

int AlphaSum(const Texture& t) {
  int sum = 0;
  for (int y = 0; y < t.height(); ++y) {
    for (int x = 0; x < t.width(); ++x) sum += static_cast<int>(A(t.At(x, y)));
  }
  return sum;
}

TEST(ScaledPicturesTest, APictureDrawnAtAnotherSizeIsResampledOnceForEachSize) {
  ClearScaledPictures();
  TexturePtr ramp = Ramp(200);
  const Affine2D half = Affine2D::Translate(3, 4) * Affine2D::Scale(0.5f, 0.5f);
  Texture direct(30, 30, 0), kept(30, 30, 0);
  Blit(direct, *ramp, ramp->Bounds(), half);
  const size_t made = ScaledPicturesStats().made;
  for (int i = 0; i < 3; ++i) {
    kept.Fill(0);
    BlitPicture(kept, ramp, ramp->Bounds(), half);
  }
  EXPECT_EQ(ScaledPicturesStats().made, made + 1) << "one copy, drawn three times";
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 30; ++x) ASSERT_EQ(kept.At(x, y), direct.At(x, y)) << "at " << x << ", " << y;
  }
  // Another size is another copy; a place half a pixel off is the same copy.
  BlitPicture(kept, ramp, ramp->Bounds(), Affine2D::Translate(3, 4) * Affine2D::Scale(0.75f, 0.75f));
  BlitPicture(kept, ramp, ramp->Bounds(), Affine2D::Translate(3.4f, 4.2f) * Affine2D::Scale(0.5f, 0.5f));
  EXPECT_EQ(ScaledPicturesStats().made, made + 2);

  // Turned, the copy goes where the picture would: about the same coverage.
  const Affine2D turned = Affine2D::Translate(15, 15) * Affine2D::Rotate(0.6f) * Affine2D::Scale(0.6f, 0.6f) *
                          Affine2D::Translate(-20, -20);
  Texture a(30, 30, 0), b(30, 30, 0);
  Blit(a, *ramp, ramp->Bounds(), turned);
  BlitPicture(b, ramp, ramp->Bounds(), turned);
  EXPECT_NEAR(AlphaSum(b), AlphaSum(a), AlphaSum(a) / 50);

  // A new picture of the same size (perhaps at the freed one's address) is never shown
  // through the old one's copy.
  ramp.reset();
  TexturePtr other = Ramp(0);
  Texture fresh(30, 30, 0), expected(30, 30, 0);
  BlitPicture(fresh, other, other->Bounds(), half);
  Blit(expected, *other, other->Bounds(), half);
  EXPECT_EQ(fresh.At(13, 12), expected.At(13, 12));
}

TEST(ScaledPicturesTest, PiecesThatShareAnEdgeCoverEachPixelOnce) {
  // Two halves of a picture stretched side by side, meeting off the pixel grid, half
  // transparent: a gap would show clear, an overlap twice as dark.
  auto white = std::make_shared<const Texture>(8, 4, PackRgba(255, 255, 255, 255));
  Texture dst(40, 10, 0);
  BlitOptions o;
  o.clampEdges = true;
  o.tint = {1, 1, 1, 0.5f};
  BlitPicture(dst, white, {0, 0, 4, 4}, Affine2D::Translate(2.3f, 1) * Affine2D::Scale(3.3f, 2), o);
  BlitPicture(dst, white, {4, 0, 4, 4}, Affine2D::Translate(2.3f + 13.2f, 1) * Affine2D::Scale(2.9f, 2), o);
  const uint32_t once = A(dst.At(5, 4));
  EXPECT_NEAR(static_cast<int>(once), 128, 2);
  for (int x = 2; x < 27; ++x) EXPECT_EQ(A(dst.At(x, 4)), once) << "at " << x;
  EXPECT_EQ(dst.At(1, 4), 0u);
  EXPECT_EQ(dst.At(27, 4), 0u);
}

}  // namespace
}  // namespace bg
