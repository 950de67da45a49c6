#pragma once
// The level-map scene: the map's pages with the fox, the coin and life counters, the map's
// feature buttons (rate us, offer, daily ads, spin wheel, chest, chapters), the paging buttons
// and, for testers, the level-number tool.

namespace bg {

class World;
class LevelScreen;
class LevelManpHandler;
class CheckForFreeLives;

inline constexpr const char* kMapSceneName = "map";

// Registers the map's popups (once) and the "map" scene, and reports the map's state over the
// automation channel ("map").
void RegisterMapScene(World& world);

struct MapScene {
  LevelScreen* screen = nullptr;
  LevelManpHandler* pages = nullptr;
  CheckForFreeLives* lives = nullptr;
};
// Builds the scene now, for tests that drive it headless; the map starts on the first frame.
MapScene BuildMapSceneParts(World& world);
void BuildMapScene(World& world);

// The level-number test tool shows on the map in debug builds, or when switched on (a
// command-line flag).
void SetMapTestToolEnabled(bool enabled);
bool MapTestToolEnabled();

}  // namespace bg
