#pragma once
// What every screenshot helper sets up: the game headless at 60 frames a second on an empty
// in-memory store, a 540 x 960 screen that draws, and the PNG writer. A helper's own session
// derives from it, fills the store and builds its scene in its constructor.

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/game_scene.h"
#include "level/preference_keys.h"
#include "platform/backend/headless/headless_app.h"
#include "platform/core/world.h"
#include "platform/render/render_system.h"
#include "platform/storage/preferences.h"
#include "ui/animated_button.h"

namespace bg::test {

struct ScreenshotSession {
  MemoryPreferences prefs;
  HeadlessApp app{1.0 / 60.0};
  RenderSystem* render = nullptr;

  ScreenshotSession() {
    Preferences::SetStore(&prefs);
    render = &app.world().GetSubsystem<RenderSystem>();
    render->SetScreenSize(540, 960);
    render->SetDrawingEnabled(true);
  }
  ~ScreenshotSession() { Preferences::SetStore(nullptr); }
  ScreenshotSession(const ScreenshotSession&) = delete;
  ScreenshotSession& operator=(const ScreenshotSession&) = delete;

  void Shot(const std::string& file) {
    render->DrawNow();
    render->SavePng(file);
    std::printf("wrote %s\n", file.c_str());
  }
};

// The game scene as the game builds it, opening on the player's next level (the record the
// derived session stores before calling BuildGame).
struct GameSceneSession : ScreenshotSession {
  GameScene scene;
  void BuildGame() {
    RegisterGameScene(app.world());
    SetGameSceneOpensNextLevel(true);
    scene = BuildGameSceneParts(app.world());
  }
};

// The player record: its coins, the next level and three of every booster.
inline void StorePlayer(int nextLevel, int coins = 250) {
  Preferences::SetString(PreferenceKeys::PlayerData, "{\"coin\":" + std::to_string(coins) + ",\"nextLevel\":" +
                                                         std::to_string(nextLevel) + ",\"boosterList\":[3,3,3,3,3]}");
}

// A player who has seen every first-time help (tutorial, bubble cards, booster introductions):
// a level shows its goals only, as on a later visit.
inline void StoreHelpSeen() {
  Preferences::SetInt(PreferenceKeys::BubbleCardsSeen, 0x7fffffff);
  Preferences::SetInt(PreferenceKeys::HelpSeen, 0x7fffffff);
}

// A player of the level map: the record with `nextLevel` and 1250 coins, full lives, the level
// last chosen and one to three stars on each level before the next.
inline void StoreMapPlayer(int nextLevel, int lastSelected) {
  namespace PK = PreferenceKeys;
  StorePlayer(nextLevel, 1250);
  Preferences::SetInt(PK::NumLives, 5);
  Preferences::SetInt(PK::LastSelectedLevel, lastSelected);
  for (int n = 1; n < nextLevel; ++n) Preferences::SetInt(PK::LevelStarsKey(n), 1 + (n * 7) % 3);
}

// The folder named on the command line (or the current one), made if missing.
inline std::string OutputFolder(int argc, char** argv) {
  const std::string out = argc > 1 ? argv[1] : ".";
  std::filesystem::create_directories(out);
  return out;
}

inline GameObject* FindActive(GameObject& o, const std::string& name) {
  if (o.name() == name && o.activeInHierarchy()) return &o;
  for (GameObject* c : o.children()) {
    if (GameObject* f = FindActive(*c, name)) return f;
  }
  return nullptr;
}

// Taps the first active button of that name, as a finger does; false when there is none.
inline bool Click(World& w, const std::string& name) {
  for (GameObject* root : w.roots()) {
    if (GameObject* o = FindActive(*root, name)) {
      if (auto* b = o->GetComponent<AnimatedButton>()) {
        b->OnPointerClick(0);
        return true;
      }
    }
  }
  return false;
}

}  // namespace bg::test
