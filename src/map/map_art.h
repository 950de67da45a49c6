#pragma once
// The pictures of the level map, drawn in code once and shared: the ground of each chapter
// theme (a tile that repeats up the page), the stepping stones of the path, the level buttons,
// the decorations that line the path in each theme, the chapter signs and the icons of the
// map's buttons. Sizes are canvas units.

#include <string>

#include "platform/render/texture.h"

namespace bg {

enum class MapButtonArt { Current, Played, Locked };
enum class MapIcon { RateUs, Offer, DailyAds, Chapters, SpinWheel, Chest, PageUp, PageDown };

class MapArt {
 public:
  // The ground tile of a theme: kGroundWidth x kGroundHeight units, seamless from top to bottom.
  static constexpr float kGroundWidth = 540;
  static constexpr float kGroundHeight = 1080;
  static const Sprite& Ground(const std::string& theme);
  static const Sprite& PathStone(const std::string& theme);  // 26 x 20
  static const Sprite& LevelButton(MapButtonArt art);        // 92 across
  static const Sprite& Shadow();                             // a soft ellipse, 100 x 40
  // Variant 0 .. kDecorations - 1 of a theme's decorations (trees, ponds, rocks...), about
  // 90 to 150 units.
  static constexpr int kDecorations = 4;
  static const Sprite& Decoration(const std::string& theme, int variant);
  static const Sprite& Sign();  // a wooden board, nine-sliced
  static const Sprite& Icon(MapIcon icon);  // 64 across
  // Paints every picture of a theme now (so the first page shown does not wait for them).
  static void Prepare(const std::string& theme);
  // Paints them again and keeps nothing: what Prepare costs the first time (benchmarks).
  static void PaintAfresh(const std::string& theme);
};

}  // namespace bg
