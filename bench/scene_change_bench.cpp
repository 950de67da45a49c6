// Going from the map into a level and back, without the fade: the scene load, the build of the
// next scene and its first drawn frame (the level built on the game screen, the map page with
// its buttons). The fade's own time comes on top.
#include <benchmark/benchmark.h>

#include "account/data_manager.h"
#include "app/game_scene.h"
#include "app/map_scene.h"
#include "app/scenes.h"
#include "level/preference_keys.h"
#include "platform/core/world.h"
#include "platform/render/render_system.h"
#include "platform/storage/preferences.h"
#include "ui/game_screen.h"

namespace bg {
namespace {

struct Trip {
  MemoryPreferences prefs;
  World world;
  RenderSystem& rs;

  Trip() : rs(world.GetSubsystem<RenderSystem>()) {
    Preferences::SetStore(&prefs);
    Preferences::SetString(PreferenceKeys::PlayerData, R"({"coin":250,"nextLevel":7,"boosterList":[3,3,3,3,3]})");
    Preferences::SetInt(PreferenceKeys::LastSelectedLevel, 6);
    Preferences::SetInt(PreferenceKeys::PrivacyPolicy, 1);
    rs.SetScreenSize(540, 960);
    rs.SetDrawingEnabled(true);
    RegisterGameScenes(world);
  }
  ~Trip() { Preferences::SetStore(nullptr); }

  // Loads the scene and runs frames until it has drawn its first frame with its content.
  void Enter(const char* scene) {
    world.LoadScene(scene);
    for (int i = 0; i < 10; ++i) {
      world.Frame(1 / 60.0);
      if (world.sceneName() == scene && rs.frameChanged() && Ready(scene)) return;
    }
  }
  bool Ready(const char* scene) {
    if (std::string_view(scene) != kGameSceneName) return true;
    GameObject* o = world.Find("GameScreen");
    auto* screen = o ? o->GetComponent<GameScreen>() : nullptr;
    return screen && screen->levelInfo();
  }
};

void BM_MapToLevelAndBack(benchmark::State& state) {
  Trip trip;
  trip.Enter(kMapSceneName);
  trip.Enter(kGameSceneName);  // the pictures painted once, as after the first visit
  trip.Enter(kMapSceneName);
  for (auto _ : state) {
    trip.Enter(kGameSceneName);
    trip.Enter(kMapSceneName);
  }
}
BENCHMARK(BM_MapToLevelAndBack)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bg
