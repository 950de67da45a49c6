#pragma once
// Lays out a label's text in a box: rich-text tags, word wrap, alignment. Sizes are pixels.
// Tags: <b>bold</b>, <i>..</i> (kept as text style only), <color=#RRGGBB[AA]> or a name
// (white, black, red, green, blue, yellow, orange) ..</color>, <size=N>..</size> (N in the
// label's own units, scaled like the label's size). A tag that is not understood is shown as text.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/texture.h"

namespace bg {

class Font;

enum class TextAnchor {
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight
};

struct TextStyle {
  float fontSize = 32;      // pixels
  float unitScale = 1;      // pixels per unit of <size=N>
  Color color = Color::White();
  bool bold = false;
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wrap = true;
  bool richText = true;
  float lineSpacing = 1;
};

struct LaidGlyph {
  Font* font = nullptr;
  uint32_t codepoint = 0;
  int pixelSize = 0;
  float x = 0, baseline = 0;  // pen position, pixels from the box's top left
  Color color;
};

struct TextLayout {
  std::vector<LaidGlyph> glyphs;
  float width = 0, height = 0;  // of the laid-out text
  int lineCount = 0;
};

// Decodes UTF-8; invalid bytes come out as U+FFFD so broken text never stops drawing.
std::vector<uint32_t> DecodeUtf8(std::string_view text);
TextLayout LayoutText(std::string_view text, const TextStyle& style, float boxWidth, float boxHeight);
// Draws a layout with its box's top-left at (x, y); an outline first when outlinePixels > 0.
// The pixels DrawTextLayout touches for the same arguments.
IntRect TextLayoutBounds(const TextLayout& layout, float x, float y, int outlinePixels = 0);
void DrawTextLayout(Texture& dst, const TextLayout& layout, float x, float y, IntRect clip,
                    int outlinePixels = 0, Color outlineColor = Color::Black(), float alpha = 1);

}  // namespace bg
