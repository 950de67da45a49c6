#include "app/scenes.h"

#include "app/game_scene.h"
#include "app/game_services.h"
#include "platform/core/world.h"

namespace bg {

void RegisterGameScenes(World& world) {
  EnsureGameServices(world);
  RegisterGameScene(world);
}

std::string FirstSceneName() { return kGameSceneName; }

}  // namespace bg
