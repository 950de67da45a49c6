#pragma once
// Builds the map in code: a page (a tall scrolling landscape with its winding path, level
// buttons, decorations of each chapter's theme and chapter signs), the fox, and the chapter
// popup ("Popups/ChapterPopup").

#include "map/map_file.h"
#include "platform/core/math.h"

namespace bg {

class GameObject;
class LevelMap;
class Transform;
class World;

struct MapPageGeometry {
  // Units between two levels along the page, and the margins below the first and above the last.
  static constexpr float kStep = 132;
  static constexpr float kBottom = 250;
  static constexpr float kTop = 330;
  static constexpr float kAmplitude = 150;
  // Height of a page of `levels` levels.
  static float Height(int levels);
  // Where level `index` (0 = the page's first; fractions lie on the path between) sits: x from
  // the page's middle, y from its bottom.
  static Vec2 PathPoint(float index);
};

// A page filling `parent` (a full-screen scroll view), inactive until shown. Its buttons are
// numbered from page.firstLevel; the decorations follow the chapter of each stretch.
LevelMap& BuildLevelMapPage(World& world, Transform* parent, const MapPage& page, const MapLayout& layout);
// The fox that marks the current level (a LevelAvatar).
GameObject& BuildLevelAvatar(World& world, Transform* parent);
// Registers "Popups/ChapterPopup"; it lists the chapters of the map scene's layout.
void RegisterMapTemplates();

}  // namespace bg
