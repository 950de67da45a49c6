#pragma once
// The game's three scenes and how they meet: the home scene first, the level map, and the game
// scene a level is played in. The popups of a level leave to the map.

#include <string>

namespace bg {

class World;

// Makes the services kept across scenes, registers every popup and the three scenes.
void RegisterGameScenes(World& world);
// The scene the game opens on.
std::string FirstSceneName();

}  // namespace bg
