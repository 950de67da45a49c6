#pragma once
// TrueType fonts rasterised at the exact pixel size they are shown at, with a glyph cache.
// The game's fonts come from a Debian fonts package, found at start-up (see Fonts).

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace bg {

struct Glyph {
  int width = 0, height = 0;
  int left = 0, top = 0;  // offset of the mask's top-left corner from the pen on the baseline
  std::vector<uint8_t> mask;
};

class Font {
 public:
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // nullptr (and a log line naming the file) when the file is missing or not a font.
  static std::shared_ptr<Font> Load(const std::string& path);
  static std::shared_ptr<Font> FromMemory(std::vector<uint8_t> bytes, std::string name);

  const std::string& name() const { return name_; }
  float Ascent(float pixelSize) const;
  float Descent(float pixelSize) const;  // negative, below the baseline
  float LineHeight(float pixelSize) const;
  float Advance(uint32_t codepoint, float pixelSize) const;
  float Kerning(uint32_t left, uint32_t right, float pixelSize) const;
  bool HasGlyph(uint32_t codepoint) const;
  // The coverage mask of a glyph, grown by outline pixels when outline > 0. Cached.
  const Glyph& GetGlyph(uint32_t codepoint, int pixelSize, int outline = 0);

 private:
  Font() = default;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string name_;
  std::unordered_map<uint64_t, Glyph> cache_;
};

// The fonts the game draws with: a regular and a bold face. Looked up once; both may be null
// when no font could be found (text is then not drawn and an error is logged once).
class Fonts {
 public:
  static Font* Regular();
  static Font* Bold();
  // A font with wider coverage for characters the game's font lacks (may be null).
  static Font* Fallback();
  // Overrides the search (tests, the web build's embedded files).
  static void SetFonts(std::shared_ptr<Font> regular, std::shared_ptr<Font> bold);
  // Folders searched, in order: $BG_FONT_DIR, the folder found at build time, Debian's paths.
  static std::vector<std::string> SearchFolders();
};

}  // namespace bg
