// Opens the level map headless and writes screenshots of the prize wheel (ready, turning, the
// prize flying off, waiting) and of the level chest (closed, revealed, the locked note).
// Usage: wheel_chest_screenshots_helper OUTPUT_DIR
#include <cstdio>
#include <string>

#include "account/data_manager.h"
#include "app/map_scene.h"
#include "level/preference_keys.h"
#include "map/level_map.h"
#include "platform/core/resources.h"
#include "platform/storage/preferences.h"
#include "support/screenshot_session.h"
#include "ui/animated_button.h"
#include "ui/level_chest_popup.h"
#include "ui/popup_templates.h"
#include "ui/spin_wheel_popup.h"

namespace bg {
namespace {

namespace PK = PreferenceKeys;

// One per block in main, so each set of pictures has its own app and player and is torn down
// before the next begins.
struct Session : test::ScreenshotSession {
  MapScene scene;

  // The player is stored and the templates are registered before the scene is built from them. The
  // player data is loaded on both sides of the build, each time only if the manager exists.
  explicit Session(int nextLevel) {
    test::StoreMapPlayer(nextLevel, nextLevel);
    World& w = app.world();
    RegisterPopupTemplates();
    RegisterMapScene(w);
    if (DataManager::Instance) DataManager::Instance->LoadPlayerData();
    scene = BuildMapSceneParts(w);
    if (DataManager::Instance) DataManager::Instance->LoadPlayerData();
    app.RunFor(3);
    // Closes from the top down, with 0.6 s for each popup to leave the list; the loop ends only
    // when the list is empty.
    while (!scene.screen->CurrentPopups.empty()) {
      scene.screen->CurrentPopups.back()->GetComponent<Popup>()->Close();
      app.RunFor(0.6);
    }
  }
};

}  // namespace
}  // namespace bg

int main(int argc, char** argv) {
  using namespace bg;
  const std::string out = test::OutputFolder(argc, argv);
  {
    Session s(12);
    s.Shot(out + "/map-wheel-chest-markers.png");
    s.scene.screen->OnSpinWheelButtonClicked();
    s.app.RunFor(0.8);
    s.Shot(out + "/wheel-ready.png");
    auto* wheel = s.scene.screen->TopPopup<SpinWheelPopup>();
    if (wheel) {
      wheel->OnStartSpinButtonClicked();
      s.app.RunFor(1.2);
      s.Shot(out + "/wheel-turning.png");
      // 1.2 s of the turn have run already, so this waits for the rest plus 0.6 s of the prize's
      // flight: a speed of 5 would give 4.4 s.
      s.app.RunFor(wheel->content.speed - 1.2 + 0.6);
      s.Shot(out + "/wheel-prize.png");
      s.app.RunFor(4);
      s.Shot(out + "/wheel-waiting.png");
    }
  }
  {
    Session s(10);
    if (ChestHandler* h = s.app.world().FindComponent<ChestHandler>()) h->CheckRewardIsAwailableOrNot();
    s.app.RunFor(0.8);
    s.Shot(out + "/chest-closed.png");
    if (auto* chest = s.scene.screen->TopPopup<ChestPopup>()) {
      chest->OnGiftBoxClicked();
      s.app.RunFor(0.5);
      s.Shot(out + "/chest-revealed.png");
    }
  }
  {
    Session s(7);
    // At level 7 no chest is due, so the call that opened the popup at level 10 shows the note
    // instead.
    if (ChestHandler* h = s.app.world().FindComponent<ChestHandler>()) h->CheckRewardIsAwailableOrNot();
    s.app.RunFor(0.5);
    s.Shot(out + "/chest-locked-note.png");
  }
  return 0;
}
