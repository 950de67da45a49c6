// Opens the level map headless on a few players' progress and writes its screenshots:
// map pages of two chapters, the fox walking to a newly unlocked level, the start popup on
// arrival and the chapter popup. Usage: map_screenshots_helper OUTPUT_DIR
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "account/data_manager.h"
#include "app/map_scene.h"
#include "level/preference_keys.h"
#include "map/level_map.h"
#include "platform/backend/headless/headless_app.h"
#include "platform/render/render_system.h"
#include "platform/storage/preferences.h"
#include "ui/popup_templates.h"

namespace bg {
namespace {

namespace PK = PreferenceKeys;

struct Session {
  MemoryPreferences prefs;
  HeadlessApp app{1.0 / 60.0};
  MapScene scene;
  RenderSystem* render = nullptr;

  Session(int nextLevel, int lastSelected, bool justUnlocked) {
    Preferences::SetStore(&prefs);
    Preferences::SetString(PK::PlayerData, "{\"coin\":1250,\"nextLevel\":" + std::to_string(nextLevel) +
                                               ",\"boosterList\":[3,3,3,3,3]}");
    Preferences::SetInt(PK::NumLives, 5);
    Preferences::SetInt(PK::LastSelectedLevel, lastSelected);
    Preferences::SetInt(PK::UnlockedNextLevel, justUnlocked ? 1 : 0);
    for (int n = 1; n < nextLevel; ++n) Preferences::SetInt(PK::LevelStarsKey(n), 1 + (n * 7) % 3);
    World& w = app.world();
    render = &w.GetSubsystem<RenderSystem>();
    render->SetScreenSize(540, 960);
    render->SetDrawingEnabled(true);
    RegisterPopupTemplates();
    RegisterMapScene(w);
    if (DataManager::Instance) DataManager::Instance->LoadPlayerData();
    const auto started = std::chrono::steady_clock::now();
    scene = BuildMapSceneParts(w);
    app.Step();  // the first frame builds the page and places the fox
    const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    std::printf("map scene for next level %d built and started in %.1f ms\n", nextLevel, ms);
    if (DataManager::Instance) DataManager::Instance->LoadPlayerData();
  }
  ~Session() { Preferences::SetStore(nullptr); }
  void Shot(const std::string& file) {
    render->DrawNow();
    render->SavePng(file);
    std::printf("wrote %s\n", file.c_str());
  }
};

}  // namespace
}  // namespace bg

int main(int argc, char** argv) {
  using namespace bg;
  const std::string out = argc > 1 ? argv[1] : ".";
  std::filesystem::create_directories(out);
  {
    Session s(7, 6, true);
    s.app.RunFor(0.8);
    s.Shot(out + "/map-avatar-walk.png");
    s.app.RunFor(1.7);
    s.Shot(out + "/map-start-popup.png");
  }
  {
    Session s(15, 14, false);
    s.app.RunFor(1.0);
    s.Shot(out + "/map-page-forest.png");
  }
  {
    // Level 20 ends a chapter: no start popup over the chapter list.
    Session s(20, 19, false);
    s.app.RunFor(0.5);
    s.scene.screen->OnChapterPopupOpen();
    s.app.RunFor(1.0);
    s.Shot(out + "/map-chapter-popup.png");
  }
  {
    Session s(22, 21, false);
    s.app.RunFor(1.0);
    s.Shot(out + "/map-page-pond.png");
  }
  for (auto [level, name] : {std::pair{35, "snow"}, {45, "autumn"}, {55, "candy"}}) {
    Session s(level, level - 1, false);
    s.app.RunFor(1.0);
    s.Shot(out + "/map-page-" + name + ".png");
  }
  {
    Session s(3, 0, false);
    s.app.RunFor(1.0);
    s.Shot(out + "/map-page-meadow.png");
  }
  return 0;
}
