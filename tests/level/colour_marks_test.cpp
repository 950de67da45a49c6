// The colour-blind symbols: one shape per colour, told apart without colour, and worn by the
// bubbles only while the setting is on.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "level/bubble_templates.h"
#include "level/preference_keys.h"
#include "platform/backend/headless/headless_app.h"
#include "platform/core/world.h"
#include "platform/render/sprite_renderer.h"
#include "platform/storage/preferences.h"

namespace bg {
namespace {

constexpr int kSize = 48;

// Which pixels the symbol of `type` covers (more than half).
std::vector<bool> Mask(ColorBubbleType type) {
  Texture t(kSize, kSize);
  BubbleTemplates::PaintColourMark(t, type, kSize / 2.f, kSize / 2.f, kSize * 0.9f, Color::White());
  std::vector<bool> m;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) m.push_back((t.At(x, y) >> 24) > 128);
  }
  return m;
}

TEST(ColourMarks, EveryColourHasAShapeOfItsOwn) {
  std::vector<std::vector<bool>> masks;
  for (int i = 0; i < kNumColorBubbleTypes; ++i) masks.push_back(Mask(static_cast<ColorBubbleType>(i)));
  for (int i = 0; i < kNumColorBubbleTypes; ++i) {
    int area = 0;
    for (bool b : masks[static_cast<size_t>(i)]) area += b;
    EXPECT_GT(area, kSize * kSize / 40) << ToString(static_cast<ColorBubbleType>(i)) << " is too small to see";
    for (int j = i + 1; j < kNumColorBubbleTypes; ++j) {
      // Overlap over union: compact shapes share much of their middle (square and heart 0.7),
      // but two that cover nearly the same pixels read as one.
      int both = 0, either = 0;
      for (size_t k = 0; k < masks[0].size(); ++k) {
        both += masks[static_cast<size_t>(i)][k] && masks[static_cast<size_t>(j)][k];
        either += masks[static_cast<size_t>(i)][k] || masks[static_cast<size_t>(j)][k];
      }
      EXPECT_LT(static_cast<double>(both) / either, 0.75)
          << ToString(static_cast<ColorBubbleType>(i)) << " and " << ToString(static_cast<ColorBubbleType>(j));
    }
  }
}

TEST(ColourMarks, BubblesWearTheSymbolOnlyWithTheSetting) {
  MemoryPreferences prefs;
  Preferences::SetStore(&prefs);
  {
    HeadlessApp app;
    auto look = [&](bool marks) {
      Preferences::SetInt(PreferenceKeys::ColorBlindEnabled, marks ? 1 : 0);
      GameObject& o = BubbleTemplates::Color(ColorBubbleType::Purple)(app.world(), nullptr);
      return o.transform().GetChild(0).gameObject().GetComponent<SpriteRenderer>()->sprite.texture;
    };
    const TexturePtr plain = look(false), marked = look(true);
    EXPECT_NE(plain, marked);
    EXPECT_EQ(look(false), plain);
    EXPECT_EQ(look(true), marked) << "one texture per look, shared by every bubble";
  }
  Preferences::SetStore(nullptr);
}

}  // namespace
}  // namespace bg
