/*
 * Turns a UTF-8 string into positioned glyphs, then measures or paints them. Text is decoded to
 * code points, tags are folded into one styled Run per character, and the runs are cut into lines
 * by their advances before alignment gives each visible character a pen position. The resulting
 * layout is relative to its box, so it can be drawn at different places without a new layout.
 * Measuring and drawing repeat the same rounding and glyph lookups and have to stay in step.
 */
#include "platform/render/text_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/render/font.h"
#include "platform/render/raster.h"

namespace bg {

std::vector<uint32_t> DecodeUtf8(std::string_view s) {
  std::vector<uint32_t> out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    uint32_t cp = 0;
    int extra = 0;
    if (c < 0x80) { cp = c; }
    else if ((c & 0xe0) == 0xc0) { cp = c & 0x1f; extra = 1; }
    else if ((c & 0xf0) == 0xe0) { cp = c & 0x0f; extra = 2; }
    else if ((c & 0xf8) == 0xf0) { cp = c & 0x07; extra = 3; }
    else { out.push_back(0xfffd); ++i; continue; }
    // A sequence that is cut short or has a bad continuation byte yields one U+FFFD and skips only
    // its first byte, so decoding picks up again at the next byte. E2 82 AC gives 0x20AC, while E2
    // 82 41 gives two U+FFFD and then 'A'.
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      if (i + static_cast<size_t>(k) >= s.size()) { ok = false; break; }
      auto cc = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
      if ((cc & 0xc0) != 0x80) { ok = false; break; }
      cp = (cp << 6) | (cc & 0x3f);
    }
    if (!ok) { out.push_back(0xfffd); ++i; continue; }
    out.push_back(cp);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

namespace {

struct Run {
  uint32_t cp;
  float size;
  Color color;
  bool bold;
};

bool ParseHexColor(std::string_view v, Color& out) {
  if (v.empty() || v[0] != '#') return false;
  v.remove_prefix(1);
  if (v.size() != 6 && v.size() != 8) return false;
  uint32_t value = 0;
  for (char ch : v) {
    int d = (ch >= '0' && ch <= '9') ? ch - '0' : (ch >= 'a' && ch <= 'f') ? ch - 'a' + 10
          : (ch >= 'A' && ch <= 'F') ? ch - 'A' + 10 : -1;
    if (d < 0) return false;
    value = value * 16 + static_cast<uint32_t>(d);
  }
  // Six digits mean opaque: ff8000 becomes ff8000ff. Writing out only here leaves the caller's
  // colour untouched on failure.
  if (v.size() == 6) value = (value << 8) | 0xff;
  out = Color::FromRgba(value);
  return true;
}

bool ParseColor(std::string_view v, Color& out) {
  // The size check keeps a lone quote from counting as both the opening and the closing one.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    v = v.substr(1, v.size() - 2);
  }
  if (ParseHexColor(v, out)) return true;
  struct Named { const char* name; uint32_t rgba; };
  static const Named names[] = {{"white", 0xffffffff}, {"black", 0x000000ff}, {"red", 0xff0000ff},
                                {"green", 0x00ff00ff}, {"blue", 0x0000ffff}, {"yellow", 0xffeb04ff},
                                {"orange", 0xffa500ff}};
  for (auto& n : names) {
    if (v == n.name) { out = Color::FromRgba(n.rgba); return true; }
  }
  return false;
}

// Turns rich text into styled characters.
std::vector<Run> ParseRich(std::string_view text, const TextStyle& style) {
  std::vector<uint32_t> cps = DecodeUtf8(text);
  std::vector<Run> runs;
  runs.reserve(cps.size());
  // The bottom entry of each stack is the label's own style and is never popped, so back() is
  // valid even after stray closing tags. Bold is a depth count, so nested <b> tags need as many
  // closings.
  std::vector<Color> colors{style.color};
  std::vector<float> sizes{style.fontSize};
  int bold = style.bold ? 1 : 0;
  for (size_t i = 0; i < cps.size(); ++i) {
    if (style.richText && cps[i] == '<') {
      // The search gives up at another '<' or 40 characters on, so a plain '<' in the text does
      // not swallow what follows.
      size_t close = i + 1;
      while (close < cps.size() && cps[close] != '>' && cps[close] != '<' && close - i < 40) ++close;
      if (close < cps.size() && cps[close] == '>') {
        std::string tag;
        for (size_t k = i + 1; k < close; ++k) tag.push_back(cps[k] < 128 ? static_cast<char>(cps[k]) : '?');
        bool handled = true;
        if (tag == "b") ++bold;
        else if (tag == "/b") bold = std::max(0, bold - 1);
        else if (tag == "i" || tag == "/i") {}
        else if (tag.rfind("color=", 0) == 0) {
          Color c;
          if (ParseColor(std::string_view(tag).substr(6), c)) {
            // The label's own alpha still applies inside a colour tag: a tag alpha of 0.5 in a
            // label at 0.5 gives 0.25.
            c.a *= style.color.a;
            colors.push_back(c);
          } else {
            handled = false;
          }
        } else if (tag == "/color") { if (colors.size() > 1) colors.pop_back(); }
        else if (tag.rfind("size=", 0) == 0) {
          char* end = nullptr;
          double v = std::strtod(tag.c_str() + 5, &end);
          // The whole value must parse as a number, so "12px" is refused. The range test also
          // turns away NaN, since comparisons with it are false.
          if (end && *end == '\0' && v > 0 && v < 1000) sizes.push_back(static_cast<float>(v) * style.unitScale);
          else handled = false;
        } else if (tag == "/size") { if (sizes.size() > 1) sizes.pop_back(); }
        else handled = false;
        // Jumps to the '>' and the loop's increment steps past it. A tag that was not handled
        // falls through, and its '<' is kept as an ordinary character.
        if (handled) { i = close; continue; }
      }
    }
    runs.push_back({cps[i], sizes.back(), colors.back(), bold > 0});
  }
  return runs;
}

Font* FontFor(bool bold) { return bold ? Fonts::Bold() : Fonts::Regular(); }

// The game's font, or the fallback for a character it does not have.
Font* FontFor(bool bold, uint32_t cp) {
  Font* f = FontFor(bold);
  // Printable ASCII stays with the main font without a lookup. If the fallback lacks the glyph
  // too, the main font is still returned.
  if (cp > 0x7e && !f->HasGlyph(cp)) {
    if (Font* fb = Fonts::Fallback(); fb && fb->HasGlyph(cp)) return fb;
  }
  return f;
}

}  // namespace

TextLayout LayoutText(std::string_view text, const TextStyle& style, float boxWidth, float boxHeight) {
  TextLayout layout;
  if (!Fonts::Regular()) return layout;
  std::vector<Run> runs = ParseRich(text, style);

  struct Line {
    size_t begin = 0, end = 0;  // runs
    float width = 0, ascent = 0, height = 0;
  };
  std::vector<Line> lines;
  std::vector<float> advances(runs.size(), 0);
  for (size_t i = 0; i < runs.size(); ++i) {
    Font* f = FontFor(runs[i].bold, runs[i].cp);
    advances[i] = f->Advance(runs[i].cp, runs[i].size);
    // Kerning is added only between neighbours of the same font, weight and size, as a pair from
    // two fonts has no common table.
    if (i + 1 < runs.size() && runs[i + 1].bold == runs[i].bold && runs[i + 1].size == runs[i].size &&
        FontFor(runs[i + 1].bold, runs[i + 1].cp) == f) {
      advances[i] += f->Kerning(runs[i].cp, runs[i + 1].cp, runs[i].size);
    }
  }

  // Greedy word wrap: break at the last space that fits; a word longer than the box breaks anywhere.
  size_t start = 0;
  // The <= lets empty text produce one line and a final newline produce an empty last line.
  // Running out of text sets next to size + 1, which ends the loop.
  while (start <= runs.size()) {
    Line line;
    line.begin = start;
    float w = 0;
    size_t i = start;
    size_t lastSpace = SIZE_MAX;
    bool hardBreak = false;
    for (; i < runs.size(); ++i) {
      if (runs[i].cp == '\n') { hardBreak = true; break; }
      // The i > start test puts at least one character on each wrapped line, so a box narrower
      // than a glyph cannot loop forever. A space may overhang the edge and never starts a new
      // line itself.
      if (style.wrap && boxWidth > 0 && w + advances[i] > boxWidth + 0.01f && i > start &&
          runs[i].cp != ' ') {
        break;
      }
      if (runs[i].cp == ' ') lastSpace = i;
      w += advances[i];
    }
    size_t next;
    if (hardBreak) {
      line.end = i;
      next = i + 1;
    } else if (i >= runs.size()) {
      line.end = runs.size();
      next = runs.size() + 1;
    } else if (lastSpace != SIZE_MAX && lastSpace > start) {
      // With advances of 10 and a box of 50, "abc defg" overflows at 'e', so the line is "abc",
      // the space is dropped and the next line starts at 'd'. A space at the very start is no
      // break point, as it would leave an empty line.
      line.end = lastSpace;
      next = lastSpace + 1;
    } else {
      line.end = i;
      next = i;
    }
    // Trailing spaces do not count towards alignment.
    size_t visibleEnd = line.end;
    while (visibleEnd > line.begin && runs[visibleEnd - 1].cp == ' ') --visibleEnd;
    float maxSize = style.fontSize;
    line.width = 0;
    for (size_t k = line.begin; k < visibleEnd; ++k) line.width += advances[k];
    // The tallest character sets the line's size, trailing spaces included; an empty line keeps
    // the label's size.
    if (line.end > line.begin) {
      maxSize = 0;
      for (size_t k = line.begin; k < line.end; ++k) maxSize = std::max(maxSize, runs[k].size);
    }
    // Metrics come from the regular font even for bold or fallback characters, so mixing them does
    // not shift the baseline.
    Font* f = Fonts::Regular();
    line.ascent = f->Ascent(maxSize);
    line.height = f->LineHeight(maxSize) * style.lineSpacing;
    lines.push_back(line);
    start = next;
  }

  float total = 0;
  for (auto& l : lines) total += l.height;
  layout.height = total;
  layout.lineCount = static_cast<int>(lines.size());
  // Relies on the order of TextAnchor, three columns per row: MiddleRight is 5, so column 2 and
  // row 1.
  int col = static_cast<int>(style.alignment) % 3, row = static_cast<int>(style.alignment) / 3;
  // Text taller than the box gives a negative y when centred or bottom aligned, so it spills over
  // the top edge.
  float y = row == 0 ? 0 : row == 1 ? (boxHeight - total) * 0.5f : boxHeight - total;
  for (auto& l : lines) {
    layout.width = std::max(layout.width, l.width);
    float x = col == 0 ? 0 : col == 1 ? (boxWidth - l.width) * 0.5f : boxWidth - l.width;
    float baseline = y + l.ascent;
    for (size_t k = l.begin; k < l.end; ++k) {
      const Run& r = runs[k];
      if (r.cp != ' ' && r.cp != '\t') {
        // Only the stored position is rounded, while x keeps its fraction. With advances of 10.4
        // the glyphs land at 0, 10 and 21, so errors do not build up along the line.
        layout.glyphs.push_back({FontFor(r.bold, r.cp), r.cp, static_cast<int>(std::lround(r.size)),
                                 std::round(x), std::round(baseline), r.color});
      }
      x += advances[k];
    }
    y += l.height;
  }
  return layout;
}

IntRect TextLayoutBounds(const TextLayout& layout, float x, float y, int outlinePixels) {
  IntRect box;
  // Outlined and plain glyphs are looked up separately and may differ in size and offset, so both
  // are joined. Without an outline the first round is already the plain one.
  for (int outline : {outlinePixels, 0}) {
    for (const LaidGlyph& g : layout.glyphs) {
      const Glyph& glyph = g.font->GetGlyph(g.codepoint, g.pixelSize, outline);
      if (glyph.mask.empty()) continue;
      int gx = static_cast<int>(std::lround(x + g.x)) + glyph.left;
      int gy = static_cast<int>(std::lround(y + g.baseline)) + glyph.top;
      box = IntRect::Union(box, {gx, gy, glyph.width, glyph.height});
    }
    if (outlinePixels == 0) break;
  }
  return box;
}

void DrawTextLayout(Texture& dst, const TextLayout& layout, float x, float y, IntRect clip,
                    int outlinePixels, Color outlineColor, float alpha) {
  auto pass = [&](int outline, bool useOutlineColor) {
    for (const LaidGlyph& g : layout.glyphs) {
      const Glyph& glyph = g.font->GetGlyph(g.codepoint, g.pixelSize, outline);
      if (glyph.mask.empty()) continue;
      // Outline alpha follows the glyph's alpha, so text faded by a tag fades its outline too.
      Color c = useOutlineColor ? Color{outlineColor.r, outlineColor.g, outlineColor.b, outlineColor.a * g.color.a}
                                : g.color;
      c.a *= alpha;
      int gx = static_cast<int>(std::lround(x + g.x)) + glyph.left;
      int gy = static_cast<int>(std::lround(y + g.baseline)) + glyph.top;
      DrawMask(dst, glyph.mask.data(), glyph.width, glyph.height, glyph.width, gx, gy, c, clip);
    }
  };
  // The outline pass covers the whole text first; done glyph by glyph, one letter's outline could
  // paint over its neighbour's face.
  if (outlinePixels > 0) pass(outlinePixels, true);
  pass(0, false);
}

}  // namespace bg
