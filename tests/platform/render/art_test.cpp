/*
 * Draws procedural art into textures and checks a few telling pixels, mainly by the alpha in their
 * top byte, instead of comparing with stored pictures.
 */
#include <gtest/gtest.h>

#include "platform/render/art.h"

namespace bg {
namespace {

// Alpha is divided out first, so a partly covered pixel is not taken for a dark one.
float Luma(uint32_t p) {
  Color c = UnpremultipliedColor(p);
  return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
}

TEST(ArtTest, GlossyCircleIsRoundLitFromTheUpperLeftAndAntiAliased) {
  const int d = 64;
  auto t = ProceduralArt::GlossyCircle(d, {0.9f, 0.2f, 0.2f, 1});
  ASSERT_EQ(t->width(), d);
  EXPECT_EQ(t->At(d / 2, d / 2) >> 24, 255u);
  EXPECT_EQ(t->At(0, 0), 0u);
  EXPECT_EQ(t->At(d - 1, d - 1), 0u);
  // Along the rim some pixels are partly covered.
  int partial = 0;
  for (int x = 0; x < d; ++x) {
    uint32_t a = t->At(x, d / 2) >> 24;
    if (a > 0 && a < 255) ++partial;
  }
  // The middle row crosses the rim twice, which should give a soft pixel on each side.
  EXPECT_GE(partial, 2);
  EXPECT_GT(Luma(t->At(d / 3, d / 3)), Luma(t->At(2 * d / 3, 2 * d / 3)) + 0.1f);
}

TEST(ArtTest, PanelSpriteStretchesWithNineSliceBorders) {
  Sprite s = ProceduralArt::PanelSprite(12, {1, 1, 1, 1}, {0.8f, 0.8f, 0.8f, 1}, {0, 0, 0, 1}, 2);
  ASSERT_TRUE(s);
  EXPECT_TRUE(s.HasBorder());
  // Something must remain between the borders to stretch.
  EXPECT_GT(s.rect.width, 2 * s.borderLeft);
  EXPECT_EQ(s.texture->At(0, 0) >> 24, 0u) << "rounded corner";
  EXPECT_EQ(s.texture->At(s.rect.width / 2, s.rect.height / 2) >> 24, 255u);
}

TEST(ArtTest, EveryIconHasAShape) {
  for (int k = 0; k <= static_cast<int>(IconKind::Star); ++k) {
    auto t = ProceduralArt::Icon(static_cast<IconKind>(k), 32);
    int covered = 0;
    // Counts pixels more than half opaque; an icon needs at least 103 of 1024, but not all.
    for (int i = 0; i < 32 * 32; ++i) covered += (t->data()[i] >> 24) > 128;
    EXPECT_GT(covered, 32 * 32 / 10) << "icon " << k;
    EXPECT_LT(covered, 32 * 32) << "icon " << k;
  }
}

}  // namespace
}  // namespace bg
