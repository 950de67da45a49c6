/*
 * Turns TrueType data into text measurements and 8-bit coverage masks, and picks the faces that
 * text is drawn with. Load reads a file and hands its bytes to FromMemory, which builds the Font.
 * Measurements are scaled from font units on each call, while GetGlyph keeps its masks in a cache
 * per font. The chosen faces sit in one shared FontSet, filled by the first request for a face
 * unless SetFonts came before it.
 */
#include "platform/render/font.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/core/log.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>

namespace bg {

// stbtt_fontinfo keeps a pointer into bytes, so the two live together and bytes must not be
// resized or replaced once the font is initialised.
struct Font::Impl {
  std::vector<uint8_t> bytes;
  stbtt_fontinfo info{};
  int ascent = 0, descent = 0, lineGap = 0;
  float ScaleFor(float px) const { return stbtt_ScaleForPixelHeight(&info, px); }
};

Font::~Font() = default;

std::shared_ptr<Font> Font::Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto font = FromMemory(std::move(bytes), path);
  if (!font) Log::Error("font: " + path + " is not a TrueType font");
  return font;
}

std::shared_ptr<Font> Font::FromMemory(std::vector<uint8_t> bytes, std::string name) {
  auto impl = std::make_unique<Impl>();
  impl->bytes = std::move(bytes);
  // A TrueType file starts with a 12-byte table header, and stb_truetype is not told the length,
  // so shorter data has to be turned away before it reads.
  if (impl->bytes.size() < 12) return nullptr;
  int offset = stbtt_GetFontOffsetForIndex(impl->bytes.data(), 0);
  if (offset < 0 || !stbtt_InitFont(&impl->info, impl->bytes.data(), offset)) return nullptr;
  stbtt_GetFontVMetrics(&impl->info, &impl->ascent, &impl->descent, &impl->lineGap);
  std::shared_ptr<Font> font(new Font());
  font->impl_ = std::move(impl);
  font->name_ = std::move(name);
  return font;
}

float Font::Ascent(float px) const { return static_cast<float>(impl_->ascent) * impl_->ScaleFor(px); }
float Font::Descent(float px) const { return static_cast<float>(impl_->descent) * impl_->ScaleFor(px); }
float Font::LineHeight(float px) const {
  // descent is negative, so subtracting it adds: 800, -200 and a gap of 100 make 1100 font units
  // before scaling.
  return static_cast<float>(impl_->ascent - impl_->descent + impl_->lineGap) * impl_->ScaleFor(px);
}

float Font::Advance(uint32_t cp, float px) const {
  int adv = 0, lsb = 0;
  stbtt_GetCodepointHMetrics(&impl_->info, static_cast<int>(cp), &adv, &lsb);
  return static_cast<float>(adv) * impl_->ScaleFor(px);
}

float Font::Kerning(uint32_t a, uint32_t b, float px) const {
  return static_cast<float>(stbtt_GetCodepointKernAdvance(&impl_->info, static_cast<int>(a),
                                                          static_cast<int>(b))) * impl_->ScaleFor(px);
}

bool Font::HasGlyph(uint32_t cp) const {
  return stbtt_FindGlyphIndex(&impl_->info, static_cast<int>(cp)) != 0;
}

const Glyph& Font::GetGlyph(uint32_t cp, int px, int outline) {
  px = std::clamp(px, 1, 1024);
  outline = std::clamp(outline, 0, 32);
  // The clamps above keep each part in its own bits: outline (at most 32) below bit 8, px (at most
  // 1024) in bits 8 to 18, the code point from bit 32 up.
  uint64_t key = (static_cast<uint64_t>(cp) << 32) | (static_cast<uint64_t>(px) << 8) |
                 static_cast<uint64_t>(outline);
  auto it = cache_.find(key);
  if (it != cache_.end()) return it->second;
  // Clearing ends the references handed out earlier, so a caller must be done with one Glyph
  // before asking for another.
  if (cache_.size() > 4096) cache_.clear();  // sizes change with the window; keep memory bounded

  Glyph g;
  float scale = impl_->ScaleFor(static_cast<float>(px));
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  stbtt_GetCodepointBitmapBox(&impl_->info, static_cast<int>(cp), scale, scale, &x0, &y0, &x1, &y1);
  int w = x1 - x0, h = y1 - y0;
  // A space has an empty box; it is still cached, as a glyph without a mask.
  if (w > 0 && h > 0) {
    std::vector<uint8_t> base(static_cast<size_t>(w) * static_cast<size_t>(h));
    stbtt_MakeCodepointBitmap(&impl_->info, base.data(), w, h, w, scale, scale, static_cast<int>(cp));
    if (outline == 0) {
      g.width = w; g.height = h; g.left = x0; g.top = y0;
      g.mask = std::move(base);
    } else {
      // Grow the coverage by a disc of the outline's radius (a max filter), with a soft rim.
      int o = outline;
      g.width = w + 2 * o; g.height = h + 2 * o; g.left = x0 - o; g.top = y0 - o;
      g.mask.assign(static_cast<size_t>(g.width) * static_cast<size_t>(g.height), 0);
      std::vector<std::pair<int, int>> offsets;
      std::vector<float> weights;
      for (int dy = -o - 1; dy <= o + 1; ++dy) {
        for (int dx = -o - 1; dx <= o + 1; ++dx) {
          float d = std::sqrt(static_cast<float>(dx * dx + dy * dy));
          // Full weight up to the radius, then a fall to zero over one pixel. With o = 2, distance
          // 2 weighs 1, the offset (2, 1) at about 2.24 weighs 0.76, and distance 3 weighs 0 and
          // is dropped.
          float wgt = std::clamp(static_cast<float>(o) + 0.5f - d + 0.5f, 0.f, 1.f);
          if (wgt > 0) { offsets.emplace_back(dx, dy); weights.push_back(wgt); }
        }
      }
      for (int y = 0; y < g.height; ++y) {
        for (int x = 0; x < g.width; ++x) {
          float best = 0;
          for (size_t i = 0; i < offsets.size(); ++i) {
            // Taking o away turns a position in the grown mask into one in base, which has no
            // margin.
            int sx = x - o + offsets[i].first, sy = y - o + offsets[i].second;
            if (sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
            float v = static_cast<float>(base[static_cast<size_t>(sy * w + sx)]) * weights[i];
            best = std::max(best, v);
          }
          g.mask[static_cast<size_t>(y * g.width + x)] = static_cast<uint8_t>(std::min(255.f, best + 0.5f));
        }
      }
    }
  }
  return cache_.emplace(key, std::move(g)).first->second;
}

namespace {

struct FontSet {
  bool searched = false;
  bool warned = false;
  std::shared_ptr<Font> regular, bold, fallback;
};

FontSet& Set() {
  static FontSet set;
  return set;
}

void Search() {
  FontSet& s = Set();
  if (s.searched) return;
  s.searched = true;
  const char* regularNames[] = {"Quicksand-Medium.ttf", "Quicksand-Regular.ttf", "DejaVuSans.ttf"};
  const char* boldNames[] = {"Quicksand-Bold.ttf", "DejaVuSans-Bold.ttf"};
  for (const auto& dir : Fonts::SearchFolders()) {
    for (const char* n : regularNames) {
      // Folder order outranks name order: a DejaVuSans.ttf in an earlier folder wins over a
      // Quicksand file in a later one.
      if (!s.regular) s.regular = Font::Load(dir + "/" + n);
    }
    for (const char* n : boldNames) {
      if (!s.bold) s.bold = Font::Load(dir + "/" + n);
    }
  }
  for (const auto& dir : Fonts::SearchFolders()) {
    if (!s.fallback) s.fallback = Font::Load(dir + "/DejaVuSans-Bold.ttf");
  }
  // Each face stands in for the other, so both are null only when neither was found.
  if (!s.bold) s.bold = s.regular;
  if (!s.regular) s.regular = s.bold;
  if (!s.regular && !s.warned) {
    s.warned = true;
    Log::Error("font: no TrueType font found (install fonts-quicksand or set BG_FONT_DIR); text is not drawn");
  }
}

}  // namespace

std::vector<std::string> Fonts::SearchFolders() {
  std::vector<std::string> dirs;
  if (const char* env = std::getenv("BG_FONT_DIR"); env && *env) dirs.emplace_back(env);
#ifdef BG_FONT_DIR
  dirs.emplace_back(BG_FONT_DIR);
#endif
  dirs.emplace_back("/fonts");  // the web build's embedded files
  dirs.emplace_back("/usr/share/fonts/truetype/quicksand");
  dirs.emplace_back("/usr/share/fonts/truetype/dejavu");
  return dirs;
}

Font* Fonts::Regular() {
  Search();
  return Set().regular.get();
}

Font* Fonts::Bold() {
  Search();
  return Set().bold.get();
}

Font* Fonts::Fallback() {
  Search();
  return Set().fallback.get();
}

void Fonts::SetFonts(std::shared_ptr<Font> regular, std::shared_ptr<Font> bold) {
  FontSet& s = Set();
  // Marking the search as done keeps a later Search from replacing these fonts. It also means that
  // a fallback not looked up by now stays null.
  s.searched = true;
  s.regular = std::move(regular);
  s.bold = bold ? std::move(bold) : s.regular;
}

}  // namespace bg
