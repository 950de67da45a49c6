/*
 * Makes the shared services first, then registers the game, map, home and editor scenes, which
 * refer to one another by name, and opens the game on the home scene.
 */
#include "app/scenes.h"

#include "app/game_scene.h"
#include "app/game_services.h"
#include "app/home_scene.h"
#include "app/map_scene.h"
#include "editor/editor_scene.h"
#include "platform/core/world.h"

namespace bg {

void RegisterGameScenes(World& world) {
  EnsureGameServices(world);
  RegisterServiceAutomation();
  RegisterGameScene(world, kMapSceneName);
  RegisterMapScene(world);
  RegisterHomeScene(world, kMapSceneName, kGameSceneName);
  RegisterEditorScene(world, kHomeSceneName, kGameSceneName);
}

std::string FirstSceneName() { return kHomeSceneName; }

}  // namespace bg
