#pragma once
// The home scene: the game's first screen. A meadow with drifting clouds, rising bubbles and
// falling leaves, the title on a wooden sign, the fox, the big play button (a player who has
// not played past level 1 goes straight into the game, others to the level map), the settings
// and cross-promotion buttons, the version label and the frame-rate counter (hidden unless
// asked for).

#include <string>

namespace bg {

class World;
class HomeScreen;

inline constexpr const char* kHomeSceneName = "home";

// Registers the home scene's popups and the "home" scene. The play button goes to `mapScene`,
// or to `gameScene` for a player who has not played past level 1.
void RegisterHomeScene(World& world, std::string mapScene = "map", std::string gameScene = "game");

// Builds the scene now (the registered builder); returns its screen.
HomeScreen& BuildHomeScene(World& world);

}  // namespace bg
