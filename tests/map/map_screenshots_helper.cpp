// Opens the level map headless on a few players' progress and writes its screenshots:
// map pages of two chapters, the fox walking to a newly unlocked level, the start popup on
// arrival and the chapter popup. Usage: map_screenshots_helper OUTPUT_DIR
#include <chrono>
#include <cstdio>
#include <string>

#include "account/data_manager.h"
#include "app/map_scene.h"
#include "level/preference_keys.h"
#include "map/level_map.h"
#include "platform/storage/preferences.h"
#include "support/screenshot_session.h"
#include "ui/popup_templates.h"

namespace bg {
namespace {

namespace PK = PreferenceKeys;

struct Session : test::ScreenshotSession {
  MapScene scene;

  Session(int nextLevel, int lastSelected, bool justUnlocked) {
    test::StoreMapPlayer(nextLevel, lastSelected);
    Preferences::SetInt(PK::UnlockedNextLevel, justUnlocked ? 1 : 0);
    World& w = app.world();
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
};

}  // namespace
}  // namespace bg

int main(int argc, char** argv) {
  using namespace bg;
  const std::string out = test::OutputFolder(argc, argv);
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
