/*
 * Follows text from string to pixels. LayoutText gets a string, a TextStyle and a box, and the
 * tests read back line counts, glyph positions, colours, sizes and fonts. Others decode UTF-8,
 * expect bad font files to be refused, see a missing character taken from the fallback font, and
 * draw a whole frame to find where a label's pixels land. Fonts come from the shared Fonts class,
 * and a test that lays out text skips itself when the font it needs is not installed.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/font.h"
#include "platform/render/raster.h"
#include "platform/render/render_system.h"
#include "platform/render/text_layout.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace bg {
namespace {

// GTEST_SKIP in SetUp keeps the test body from running, so the tests can index glyphs without
// looking for a font first.
class TextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Fonts::Regular()) GTEST_SKIP() << "no font installed (fonts-quicksand)";
  }
  // Joins the glyphs' codepoints in layout order. Each is narrowed to a char, so this suits ASCII
  // text only.
  static std::string Drawn(const TextLayout& l) {
    std::string s;
    for (auto& g : l.glyphs) s.push_back(static_cast<char>(g.codepoint));
    return s;
  }
};

TEST_F(TextTest, WrapsAtSpacesAndBreaksLongWords) {
  TextStyle st;
  st.fontSize = 20;
  TextLayout one = LayoutText("bubble grove", st, 1000, 100);
  EXPECT_EQ(one.lineCount, 1);
  // The box is 70% of the one-line width: too narrow for both words together, wide enough for
  // either alone, so the only break is at the space. That space leaves no glyph behind.
  TextLayout wrapped = LayoutText("bubble grove", st, one.width * 0.7f, 100);
  EXPECT_EQ(wrapped.lineCount, 2);
  EXPECT_EQ(Drawn(wrapped), "bubblegrove");
  EXPECT_GT(wrapped.glyphs.back().baseline, wrapped.glyphs.front().baseline);
  TextLayout broken = LayoutText("bubblegrovebubblegrove", st, 40, 100);
  EXPECT_GT(broken.lineCount, 2) << "a word wider than the box still fits by breaking";
  st.wrap = false;
  // With wrapping off, a box 10 wide still gives one line, while the newlines in the next case go
  // on starting new ones.
  EXPECT_EQ(LayoutText("bubble grove", st, 10, 100).lineCount, 1);
  EXPECT_EQ(LayoutText("a\nb\nc", st, 100, 100).lineCount, 3);
}

TEST_F(TextTest, AlignsInsideTheBox) {
  TextStyle st;
  st.fontSize = 20;
  st.alignment = TextAnchor::UpperLeft;
  float left = LayoutText("Hi", st, 200, 100).glyphs[0].x;
  st.alignment = TextAnchor::MiddleCenter;
  TextLayout mid = LayoutText("Hi", st, 200, 100);
  st.alignment = TextAnchor::LowerRight;
  TextLayout right = LayoutText("Hi", st, 200, 100);
  EXPECT_EQ(left, 0);
  // Centring puts half the spare width on the left and right alignment all of it: text 20 wide in
  // this box would start at 90 and at 180.
  EXPECT_NEAR(mid.glyphs[0].x, (200 - mid.width) / 2, 1);
  EXPECT_NEAR(right.glyphs[0].x, 200 - right.width, 1);
  // Baselines grow downwards, so lower text has the larger value.
  EXPECT_GT(right.glyphs[0].baseline, mid.glyphs[0].baseline);
}

TEST_F(TextTest, RichTextTags) {
  TextStyle st;
  st.fontSize = 20;
  st.color = Color::White();
  // Each letter tests one state: plain, coloured, resized, bold, and plain again once every tag is
  // closed.
  TextLayout l = LayoutText("a<color=#ff0000>b</color><size=40>c</size><b>d</b>e", st, 500, 100);
  ASSERT_EQ(Drawn(l), "abcde");
  EXPECT_EQ(l.glyphs[0].color, Color::White());
  EXPECT_EQ(l.glyphs[1].color, (Color{1, 0, 0, 1}));
  EXPECT_EQ(l.glyphs[2].pixelSize, 40);
  EXPECT_EQ(l.glyphs[3].font, Fonts::Bold());
  EXPECT_EQ(l.glyphs[4].font, Fonts::Regular());
  // Tags that are not understood are shown as they are; so is everything with rich text off.
  EXPECT_EQ(Drawn(LayoutText("<wave>x</wave>", st, 500, 100)), "<wave>x</wave>");
  // A colour that cannot be read leaves its whole tag in the text.
  EXPECT_EQ(Drawn(LayoutText("<color=nope>x", st, 500, 100)), "<color=nope>x");
  st.richText = false;
  EXPECT_EQ(Drawn(LayoutText("<b>x</b>", st, 500, 100)), "<b>x</b>");
}

TEST(Utf8Test, DecodesAndReplacesBrokenBytes) {
  // Two bytes carry 5 and 6 bits: 0xc3 gives 3, 0xa9 gives 0x29, and 3 * 64 + 0x29 is 0xe9.
  EXPECT_EQ(DecodeUtf8("a\xc3\xa9"), (std::vector<uint32_t>{'a', 0xe9}));
  EXPECT_EQ(DecodeUtf8("\xe2\x82\xac"), (std::vector<uint32_t>{0x20ac}));
  // The literal is split because a hex escape takes every hex digit after it, and b is one.
  EXPECT_EQ(DecodeUtf8("\xff" "b"), (std::vector<uint32_t>{0xfffd, 'b'}));
  EXPECT_EQ(DecodeUtf8("\xc3"), (std::vector<uint32_t>{0xfffd})) << "truncated at the end";
  // 0x28 cannot continue the sequence 0xe2 begins, so only the lead byte is replaced and the
  // bracket is decoded as itself. The stray 0xa1 then gets a replacement of its own.
  EXPECT_EQ(DecodeUtf8("\xe2\x28\xa1"), (std::vector<uint32_t>{0xfffd, '(', 0xfffd}));
}

TEST(FontTest, MissingOrBrokenFilesAreRefused) {
  EXPECT_EQ(Font::Load("/nonexistent/font.ttf"), nullptr);
  EXPECT_EQ(Font::FromMemory({'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't', '!', '!', '!'}, "junk"), nullptr);
}

}  // namespace
}  // namespace bg

namespace bg {
namespace {

TEST(FontFallbackTest, CharactersTheGameFontLacksComeFromTheFallback) {
  Font* main = Fonts::Regular();
  Font* fallback = Fonts::Fallback();
  if (!main || !fallback) GTEST_SKIP() << "needs fonts-quicksand and fonts-dejavu-core";
  const uint32_t arrow = 0x2192;  // →
  if (main->HasGlyph(arrow)) GTEST_SKIP() << "the game font has the arrow";
  TextStyle st;
  TextLayout l = LayoutText("a\xe2\x86\x92" "b", st, 500, 100);
  ASSERT_EQ(l.glyphs.size(), 3u);
  EXPECT_EQ(l.glyphs[0].font, main);
  EXPECT_EQ(l.glyphs[1].font, fallback);
  // The fallback serves just the character that needs it; the next letter returns to the game
  // font.
  EXPECT_EQ(l.glyphs[2].font, main);
}

}  // namespace
}  // namespace bg

namespace bg {
namespace {

// A label on a turned parent (the amounts on the prize wheel) stays upright and is drawn
// centred where its rectangle went, at every angle.
TEST(TurnedTextTest, ALabelOnATurnedParentIsDrawnWhereItsRectangleWent) {
  if (!Fonts::Regular()) GTEST_SKIP() << "no font installed (fonts-quicksand)";
  // The last angle is seven full turns plus 135 degrees, so angles beyond one turn are covered
  // too.
  for (float angle : {0.f, 45.f, 90.f, 180.f, 2520.f + 135.f}) {
    SCOPED_TRACE(angle);
    World world;
    RenderSystem& rs = world.GetSubsystem<RenderSystem>();
    rs.SetScreenSize(540, 960);
    rs.SetDrawingEnabled(true);
    auto& cam = world.CreateObject("Camera").AddComponent<Camera>();
    cam.backgroundColor = {0, 0, 0, 1};
    GameObject& canvas = world.CreateObject("Canvas");
    RectTransform::Of(canvas);
    canvas.AddComponent<Canvas>();
    GameObject& wheel = world.CreateObject("Wheel", &canvas.transform());
    RectTransform::Of(wheel).SetAnchor({0.5f, 0.5f}, {300, 300}, {0, 0});
    wheel.transform().localRotation = angle;
    GameObject& label = world.CreateObject("Count", &wheel.transform());
    RectTransform::Of(label).SetAnchor({0.5f, 0.5f}, {80, 32}, {0, 110});
    auto& text = label.AddComponent<Text>("x10");
    text.fontSize = 24;
    text.color = Color::White();
    world.Frame(1 / 60.0);

    const Texture& fb = rs.framebuffer();
    // The bounds start inside out. If no pixel differs from the background, x1 stays -1 and the
    // assertion after the loops stops the test.
    int x0 = fb.width(), x1 = -1, y0 = fb.height(), y1 = -1;
    for (int y = 0; y < fb.height(); ++y) {
      for (int x = 0; x < fb.width(); ++x) {
        // The mask drops the top byte, alpha, so a pixel counts as text only when its colour
        // differs from the black background.
        if ((fb.At(x, y) & 0xFFFFFFu) == (PackRgba(0, 0, 0, 255) & 0xFFFFFFu)) continue;
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
    }
    ASSERT_GE(x1, 0) << "the label is drawn";
    const Rect r = RectTransform::Of(label).ScreenRect();
    // ScreenRect measures y upwards and framebuffer rows run downwards, so the centre is flipped:
    // 590 in a height of 960 becomes row 370.
    const float wantX = r.x + r.width / 2, wantY = static_cast<float>(fb.height()) - (r.y + r.height / 2);
    EXPECT_NEAR((x0 + x1) / 2.f, wantX, 4);
    EXPECT_NEAR((y0 + y1) / 2.f, wantY, 4);
    EXPECT_LT(x1 - x0, 60) << "upright: as wide as the text";
  }
}

}  // namespace
}  // namespace bg
